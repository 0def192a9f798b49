# vorel-bench-backend: load client for `make bench-backend` (HTTP through the server vs direct libpq).
add_executable(vorel-bench-backend ${CMAKE_CURRENT_LIST_DIR}/bench.cpp)
target_link_libraries(vorel-bench-backend PRIVATE vorel_server_test_support)
