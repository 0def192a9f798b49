# Server tests. Unit tests need nothing; the HTTP tests start the vorel-backend binary of this build
# against the local stack's database (scripts/stack up).
vorel_add_gtest(vorel_server_unit_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit_test.cpp ${CMAKE_CURRENT_LIST_DIR}/planner_test.cpp
  LIBS vorel_server)

