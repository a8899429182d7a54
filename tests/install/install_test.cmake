# A checkout configured, built and installed as a sysop does, with a C++
# compiler and CMake alone (GoogleTest hidden), then the Debian package
# packed from the same build and its contents listed.
#   cmake -DSOURCE=<checkout> -DWORK=<scratch dir> [-DDPKG_DEB=<dpkg-deb>] -P install_test.cmake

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
foreach(installed bin/kestrin share/man/man1/kestrin.1)
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
run("${prefix}/bin/kestrin" --version)
if(NOT output STREQUAL "kestrin 1.0\n")
  message(FATAL_ERROR "the installed program says: ${output}")
endif()

if(DPKG_DEB)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(package "${build}/kestrin_1.0_${arch}.deb")
  run(${CMAKE_COMMAND} -E chdir "${build}" cpack -G DEB)
  if(NOT EXISTS "${package}")
    message(FATAL_ERROR "no ${package}")
  endif()
  run(${DPKG_DEB} --contents "${package}")
  expect_in("${output}" "./usr/bin/kestrin\n" "package contents")
  expect_in("${output}" "./usr/share/man/man1/kestrin.1\n" "package contents")
  run(${DPKG_DEB} --field "${package}" Package Version)
  expect_in("${output}" "Package: kestrin\nVersion: 1.0\n" "package fields")
else()
  message(STATUS "dpkg-deb not found: the Debian package is not checked")
endif()
