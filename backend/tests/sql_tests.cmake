# Database tests: the schema, built by the backend's own migration runner, in a throwaway database on the
# project cluster; statements run as the server runs them (its login role, SET LOCAL ROLE, the token's claims).
vorel_add_gtest(vorel_sql_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sql_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sql_catalogue_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sql_store_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sql_orders_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sql_table_moves_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sql_diner_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sql_diner_cart_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sql_isolation_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sql_day_report_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sql_gateway_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sql_names_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sql_stations_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sql_courses_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sql_shares_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sql_definitions_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sql_staff_refusals_test.cpp
  LIBS vorel_server PostgreSQL::PostgreSQL nlohmann_json::nlohmann_json)
target_compile_definitions(vorel_sql_tests PRIVATE VOREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# The diner simulator against the running local stack (skipped when the stack is not up).
find_program(VOREL_NODE node)
if(VOREL_NODE)
  # The smoke run listens on the live channel: Node 20 offers WebSocket only behind a flag, newer releases built in.
  execute_process(COMMAND ${VOREL_NODE} --experimental-websocket -e 0 RESULT_VARIABLE vorel_node_ws_flag
                  OUTPUT_QUIET ERROR_QUIET)
  set(VOREL_NODE_WS_FLAG "")
  if(vorel_node_ws_flag EQUAL 0)
    set(VOREL_NODE_WS_FLAG --experimental-websocket)
  endif()
  add_test(NAME diner_sim_smoke
           COMMAND ${VOREL_NODE} ${VOREL_NODE_WS_FLAG} ${PROJECT_SOURCE_DIR}/tools/diner-sim/diner-sim.mjs smoke)
  set_tests_properties(diner_sim_smoke PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
