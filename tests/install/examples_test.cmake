# The examples as installed, run as the README gives them with the installed
# program on the PATH: a board laid out under WORK as /bbs is in them (the
# one change: /bbs/ becomes WORK/bbs/), the README's after-call line lists
# the log's call, the after-call script finds it listed, the crontab's line
# begins a day that has begun already, logrotate (where it is found) rotates
# the log, and the next run starts a log anew. The README holds the
# after-call line and the crontab's lines as the examples have them.
#   cmake -DSOURCE=<checkout> -DPREFIX=<install prefix> -DWORK=<scratch dir>
#         [-DLOGROTATE=<logrotate>] -P examples_test.cmake

function(run_shell command)
  execute_process(COMMAND env -i "PATH=${PREFIX}/bin:${ARGN}" HOME=${WORK} sh -c "${command}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${command}\n${out}${err}")
  endif()
endfunction()

function(expect_last_line log line)
  file(STRINGS "${log}" lines)
  list(GET lines -1 last)
  if(NOT last STREQUAL line)
    file(READ "${log}" whole)
    message(FATAL_ERROR "the log ends with \"${last}\", not \"${line}\":\n${whole}")
  endif()
endfunction()

set(installed "${PREFIX}/share/doc/kestrin/examples")
set(bbs "${WORK}/bbs")
set(kestrin "${bbs}/kestrin")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${kestrin}" "${bbs}/max/log" "${bbs}/max/misc")
file(COPY "${installed}/" DESTINATION "${kestrin}")
foreach(example kestrin.cfg after-call.sh kestrin.crontab kestrin.logrotate)
  file(READ "${kestrin}/${example}" text)
  string(REPLACE "/bbs/" "${bbs}/" text "${text}")
  file(WRITE "${kestrin}/${example}" "${text}")
endforeach()
# Maximus's files of one call, and a MECCA that copies the bulletin.
file(COPY "${SOURCE}/tests/fixtures/board/max.log" DESTINATION "${bbs}/max/log")
file(COPY "${SOURCE}/tests/fixtures/board/lastus01.bbs" DESTINATION "${bbs}/max")
file(WRITE "${bbs}/max/mecca" "#!/bin/sh\ncp \"$1\" \"\${1%.*}.bbs\"\n")
file(CHMOD "${bbs}/max/mecca" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# The after-call line of the README's install steps, then the script.
file(READ "${SOURCE}/README.md" readme)
set(after_call "cd /bbs/kestrin && kestrin kestrin.cfg >>kestrin.log 2>&1")
string(FIND "${readme}" "        ${after_call}\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the README does not give the after-call line \"${after_call}\"")
endif()
string(REPLACE "/bbs/" "${bbs}/" after_call "${after_call}")
run_shell("${after_call}" /usr/bin:/bin)
expect_last_line("${kestrin}/kestrin.log" "listed Sample Caller (node 1); exit status 0")
if(NOT EXISTS "${bbs}/max/misc/callers.bbs")
  message(FATAL_ERROR "the after-call line compiled no bulletin")
endif()
run_shell("${kestrin}/after-call.sh 1" /usr/bin:/bin)
expect_last_line("${kestrin}/kestrin.log"
                 "listed nobody: the last call is listed already; exit status 0")

# cron runs the line's command with the crontab's PATH.
file(STRINGS "${kestrin}/kestrin.crontab" crontab REGEX "^[^#]")
list(GET crontab 0 path_line)
list(GET crontab 1 job)
string(SUBSTRING "${path_line}" 5 -1 cron_path)
if(NOT path_line MATCHES "^PATH=")
  message(FATAL_ERROR "the crontab's first line sets no PATH: ${path_line}")
endif()
# Minute, hour, day, month and weekday, then the command.
if(NOT job MATCHES "^[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ +(.+)$")
  message(FATAL_ERROR "no crontab line: ${job}")
endif()
set(command "${CMAKE_MATCH_1}")
run_shell("${command}" "${cron_path}")
expect_last_line("${kestrin}/kestrin.log" "listed nobody: the day has begun already; exit status 0")

file(STRINGS "${installed}/kestrin.crontab" as_installed REGEX "^[^#]")
foreach(line IN LISTS as_installed)
  string(FIND "${readme}" "    ${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the README does not give the crontab's line \"${line}\"")
  endif()
endforeach()

if(LOGROTATE)
  execute_process(COMMAND ${LOGROTATE} -f -s "${WORK}/logrotate.state" "${kestrin}/kestrin.logrotate"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT EXISTS "${kestrin}/kestrin.log.1" OR EXISTS "${kestrin}/kestrin.log")
    message(FATAL_ERROR "logrotate did not rotate the log (${status}):\n${out}${err}")
  endif()
  run_shell("${kestrin}/after-call.sh 1" /usr/bin:/bin)
  expect_last_line("${kestrin}/kestrin.log"
                   "listed nobody: the last call is listed already; exit status 0")
else()
  message(STATUS "logrotate not found: the logrotate example is not run")
endif()
