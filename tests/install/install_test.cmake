# A checkout configured, built and installed as a sysop does, with a C++
# compiler and CMake alone (GoogleTest hidden), the examples it installs run
# with the installed program on the PATH, then the Debian package packed
# from the same build and its contents listed; and a configuration as the
# README's install steps give it, which builds no test.
#   cmake -DSOURCE=<checkout> -DWORK=<scratch dir> [-DDPKG_DEB=<dpkg-deb>]
#         [-DLOGROTATE=<logrotate>] -P install_test.cmake

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
  endif()
  set(output "${out}${err}" PARENT_SCOPE)
endfunction()

function(expect_in text part what)
  string(FIND "${text}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: \"${part}\" missing in\n${text}")
  endif()
endfunction()

set(examples kestrin.cfg day.scr day.for after-call.sh kestrin.crontab kestrin.logrotate
             maxtel-wrapper.sh)
set(documents share/doc/kestrin/README.md)
foreach(example ${examples})
  list(APPEND documents share/doc/kestrin/examples/${example})
endforeach()

file(REMOVE_RECURSE "${WORK}")
set(build "${WORK}/build")
set(prefix "${WORK}/prefix")

run(${CMAKE_COMMAND} -S "${SOURCE}" -B "${build}" -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "-DCMAKE_INSTALL_PREFIX=${prefix}")
expect_in("${output}" "GoogleTest not found: the tests are not built" "configure")

run(${CMAKE_COMMAND} --build "${build}" -j 4)
if(EXISTS "${build}/kestrin_tests")
  message(FATAL_ERROR "the tests were built without GoogleTest")
endif()

run(${CMAKE_COMMAND} --install "${build}")
foreach(installed bin/kestrin share/man/man1/kestrin.1 ${documents})
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
run("${prefix}/bin/kestrin" --version)
if(NOT output STREQUAL "kestrin 1.0\n")
  message(FATAL_ERROR "the installed program says: ${output}")
endif()

run(${CMAKE_COMMAND} -DSOURCE=${SOURCE} -DPREFIX=${prefix} -DWORK=${WORK}/examples
    -DLOGROTATE=${LOGROTATE} -P ${SOURCE}/tests/install/examples_test.cmake)

if(DPKG_DEB)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(package "${build}/kestrin_1.0_${arch}.deb")
  run(${CMAKE_COMMAND} -E chdir "${build}" cpack -G DEB)
  if(NOT EXISTS "${package}")
    message(FATAL_ERROR "no ${package}")
  endif()
  run(${DPKG_DEB} --contents "${package}")
  foreach(installed bin/kestrin share/man/man1/kestrin.1 ${documents})
    expect_in("${output}" "./usr/${installed}\n" "package contents")
  endforeach()
  if(NOT output MATCHES "-rwxr-xr-x [^\n]*/examples/after-call.sh\n")
    message(FATAL_ERROR "the after-call script is not installed executable:\n${output}")
  endif()
  run(${DPKG_DEB} --field "${package}" Package Version)
  expect_in("${output}" "Package: kestrin\nVersion: 1.0\n" "package fields")
else()
  message(STATUS "dpkg-deb not found: the Debian package is not checked")
endif()

# As the README's install steps configure it: the program without its
# tests, GoogleTest found or not.
set(sysop "${WORK}/sysop-build")
run(${CMAKE_COMMAND} -S "${SOURCE}" -B "${sysop}" -DCMAKE_BUILD_TYPE=Release -DKESTRIN_TESTS=OFF)
if(output MATCHES "GoogleTest")
  message(FATAL_ERROR "a build without tests looked for GoogleTest:\n${output}")
endif()
run(${CMAKE_COMMAND} --build "${sysop}" --target help)
expect_in("${output}" "kestrin_app" "the targets")
foreach(test_target kestrin_tests kestrin_function_length)
  string(FIND "${output}" "${test_target}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "-DKESTRIN_TESTS=OFF still builds ${test_target}")
  endif()
endforeach()
