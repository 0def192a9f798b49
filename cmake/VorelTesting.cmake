# vorel_add_gtest(NAME SOURCES file... LIBS target...)
# One GoogleTest executable; each test case becomes its own CTest test, discovered when CTest runs
# so that sanitizer builds do not execute tests during the build.
function(vorel_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()
