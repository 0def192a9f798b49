# Gateway tests: real PostgreSQL (the SQL harness's throwaway database), real loopback sockets.
vorel_add_gtest(vorel_gateway_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sql_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gateway_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gateway_event_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gateway_delivery_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gateway_auth_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gateway_recovery_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gateway_diner_test.cpp
  LIBS vorel_gateway vorel_server vorel_jwt PostgreSQL::PostgreSQL nlohmann_json::nlohmann_json)
target_compile_definitions(vorel_gateway_tests PRIVATE VOREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_include_directories(vorel_gateway_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
