# Server tests. Unit tests need nothing; the HTTP tests start the vorel-backend binary of this build
# against the local stack's database (scripts/stack up).
vorel_add_gtest(vorel_server_unit_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit_test.cpp ${CMAKE_CURRENT_LIST_DIR}/planner_test.cpp
  LIBS vorel_server)
target_include_directories(vorel_server_unit_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})

add_library(vorel_server_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/support/stack_env.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/http_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/backend_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/api_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/raw_exchange.cpp)
target_include_directories(vorel_server_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vorel_server_test_support PUBLIC vorel_server GTest::gtest)
target_compile_definitions(vorel_server_test_support PRIVATE
  VOREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VOREL_BACKEND_BIN="$<TARGET_FILE:vorel-backend>")
add_dependencies(vorel_server_test_support vorel-backend)

vorel_add_gtest(vorel_server_http_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/accounts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/compressed_answers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_api_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/db_connection_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/functions_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hostile_input_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/instances_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/isolation_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resilience_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/storage_test.cpp
  LIBS vorel_server_test_support)

# The Square cases drive the stack's one Square stand-in (resetting it, making it fail), so they take
# turns.
vorel_add_gtest(vorel_square_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/square_test.cpp
  LIBS vorel_server_test_support
  LOCK square_standin)

# The query fuzzer: a bounded run with every test pass (clang + libFuzzer); `make fuzz-backend` runs longer.
find_program(VOREL_CLANGXX clang++)
if(VOREL_CLANGXX)
  add_test(NAME query_parser_fuzz COMMAND ${PROJECT_SOURCE_DIR}/tools/fuzz/run.sh 45)
  set_tests_properties(query_parser_fuzz PROPERTIES TIMEOUT 600)
endif()
