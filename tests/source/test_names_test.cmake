# The tests as CTest names them: each case of a parameterized test by its
# own name, so that a failure reads as what failed. No name carries a
# parameter's value ("# GetParam() = ...", a byte dump) or ends in a bare
# index ("/3").
#   cmake -DCTEST=<ctest> -DBUILD=<build dir> -P test_names_test.cmake

execute_process(COMMAND ${CTEST} --test-dir ${BUILD} -N RESULT_VARIABLE status
                OUTPUT_VARIABLE listed)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest -N failed (${status}):\n${listed}")
endif()
string(REPLACE "\n" ";" lines "${listed}")
set(unreadable "")
set(count 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^ *Test +#[0-9]+: (.*)$")
    continue()
  endif()
  math(EXPR count "${count} + 1")
  set(name "${CMAKE_MATCH_1}")
  if(name MATCHES "GetParam|TypeParam|byte object|/[0-9]+$")
    string(APPEND unreadable "  ${name}\n")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "ctest -N listed no test:\n${listed}")
endif()
if(NOT unreadable STREQUAL "")
  message(FATAL_ERROR "test names that are no names:\n${unreadable}")
endif()
