# Run by a test executable's POST_BUILD step in sanitizer builds: lists the executable's test suites
# that FILTER (a GoogleTest filter) selects, one per line, into OUT.
#   cmake -D EXE=path -D OUT=file -D FILTER=filter -P UnitSuites.cmake
execute_process(COMMAND "${EXE}" --gtest_list_tests "--gtest_filter=${FILTER}"
  OUTPUT_VARIABLE _listing RESULT_VARIABLE _result ERROR_VARIABLE _errors TIMEOUT 120)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${_result}): ${_errors}")
endif()
string(REPLACE "\n" ";" _lines "${_listing}")
set(_suites "")
foreach(_line IN LISTS _lines)
  # Suite lines start in the first column and end with a dot; typed suites add "  # TypeParam = ...".
  if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    string(APPEND _suites "${CMAKE_MATCH_1}\n")
  endif()
endforeach()
file(WRITE "${OUT}.new" "${_suites}")
file(RENAME "${OUT}.new" "${OUT}")
