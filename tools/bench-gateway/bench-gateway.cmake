# `make bench-gateway`: the load client; tools/bench-gateway/run drives it against vorel-backend.
add_executable(vorel-bench-gateway EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/load_client.cpp)
target_link_libraries(vorel-bench-gateway PRIVATE vorel_jwt Boost::system Threads::Threads PostgreSQL::PostgreSQL
  nlohmann_json::nlohmann_json)
target_include_directories(vorel-bench-gateway PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../bench-common)
