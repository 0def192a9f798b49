# vorel-bench-backend: load client for `make bench-backend` (HTTP through the server vs direct libpq).
# Built on demand only, so test builds do not pay for it.
add_executable(vorel-bench-backend EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench.cpp)
target_link_libraries(vorel-bench-backend PRIVATE vorel_server_test_support)
target_compile_definitions(vorel-bench-backend PRIVATE VOREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_include_directories(vorel-bench-backend PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../bench-common)
