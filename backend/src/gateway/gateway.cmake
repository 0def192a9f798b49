# The live event gateway (/ws). Included by backend/CMakeLists.txt; links the server's JWT
# verifier through VOREL_GATEWAY_AUTH_TARGET (the library that builds src/auth/jwt.cpp).
find_package(Boost 1.74 REQUIRED COMPONENTS system)
find_package(PostgreSQL REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)

set(_gateway_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(vorel_gateway STATIC
  ${_gateway_dir}/event.cpp
  ${_gateway_dir}/gateway.cpp
  ${_gateway_dir}/pg_listener.cpp
  ${_gateway_dir}/registry.cpp
  ${_gateway_dir}/session.cpp
  ${_gateway_dir}/token_check.cpp)
target_include_directories(vorel_gateway PUBLIC ${_gateway_dir}/..)
target_link_libraries(vorel_gateway
  PUBLIC Boost::system Threads::Threads
  PRIVATE PostgreSQL::PostgreSQL nlohmann_json::nlohmann_json ${VOREL_GATEWAY_AUTH_TARGET})
