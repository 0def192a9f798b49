# vorel_add_gtest(NAME SOURCES file... LIBS target... [LOCK resource])
# One GoogleTest executable; each test case becomes its own CTest test, discovered when CTest runs
# so that sanitizer builds do not execute tests during the build. Cases that share one outside
# resource (LOCK) never run at the same time under `ctest -j`.
function(vorel_add_gtest name)
  cmake_parse_arguments(ARG "" "LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(ARG_LOCK)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES RESOURCE_LOCK ${ARG_LOCK})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
