# The function length check on a fixture of its own: it names exactly the
# bodies over the limit and ends with status 1, and passes over a folder its
# exceptions name.
#   cmake -DCHECK=<function_length> -DSOURCE=<tests/source> -DWORK=<scratch dir>
#         -P function_length_test.cmake

execute_process(COMMAND ${CHECK} ${SOURCE} fixtures 40 RESULT_VARIABLE status OUTPUT_VARIABLE found)
set(expected "fixtures/long_bodies.cpp:9: one_line_too_long: 41 lines
fixtures/long_bodies.cpp:208: Holder: 42 lines
fixtures/long_bodies.cpp:253: with_lambda: 41 lines
fixtures/long_bodies.cpp:298: operator<: 42 lines
")
if(NOT status EQUAL 1 OR NOT found STREQUAL expected)
  message(FATAL_ERROR "status ${status}, found:\n${found}expected:\n${expected}")
endif()

file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/exceptions "fixtures/\n")
execute_process(COMMAND ${CHECK} ${SOURCE} fixtures 40 ${WORK}/exceptions
                RESULT_VARIABLE status OUTPUT_VARIABLE found)
if(NOT status EQUAL 0 OR NOT found STREQUAL "")
  message(FATAL_ERROR "with fixtures/ excepted: status ${status}, found:\n${found}")
endif()
