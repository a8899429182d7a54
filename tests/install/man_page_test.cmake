# The manual page as man shows it: every section there, no warning from the
# formatter.
#   cmake -DMAN=<man> -DPAGE=<kestrin.1> -P man_page_test.cmake

execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 MANPAGER=cat PAGER=cat LC_ALL=C.UTF-8
                        ${MAN} --warnings -l "${PAGE}"
                RESULT_VARIABLE status OUTPUT_VARIABLE page ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man -l failed (${status}):\n${warnings}")
endif()
foreach(part "NAME" "SYNOPSIS" "DESCRIPTION" "OPTIONS" "CONFIGURATION" "EXIT STATUS" "FILES"
             "ENVIRONMENT" "COMSPEC" "NO_COLOR" "TERM" "LC_ALL" "--version" "kestrin 1.0"
             "EXAMPLES" "/usr/share/doc/kestrin/examples/" "after-call.sh" "kestrin.crontab"
             "kestrin.logrotate" "/usr/share/doc/kestrin/README.md")
  string(FIND "${page}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "\"${part}\" missing in the page:\n${page}")
  endif()
endforeach()
