# Read by ctest for each window test program: one test for each of its test functions, named
# program.function, so that `ctest -R` selects single functions. The program is asked for its
# functions when the tests are run, as GoogleTest's tests are found.
#
# Expects: cmake (the cmake program), program (its path), name, timeout, environment (of each test).
if(NOT EXISTS "${program}")
  add_test("${name}.not_built" "${program}")
  return()
endif()
execute_process(COMMAND "${cmake}" -E env QT_QPA_PLATFORM=offscreen "${program}" -functions
                OUTPUT_VARIABLE listed RESULT_VARIABLE failed ERROR_QUIET TIMEOUT 60)
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${listed}")
if(NOT failed STREQUAL "0" OR NOT functions)
  # The program runs whole, and tells what is wrong with it.
  add_test("${name}.all" "${program}")
  set_tests_properties("${name}.all" PROPERTIES ENVIRONMENT "${environment}" TIMEOUT "${timeout}")
  return()
endif()
foreach(function IN LISTS functions)
  string(REPLACE "()" "" function "${function}")
  add_test("${name}.${function}" "${program}" "${function}")
  set_tests_properties("${name}.${function}" PROPERTIES ENVIRONMENT "${environment}" TIMEOUT "${timeout}")
endforeach()
