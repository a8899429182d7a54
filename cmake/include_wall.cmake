# The wall between the floors of src/: each folder sees only its own
# headers and those of the floors below it (see CMakeLists.txt), and an
# include that climbs out of its folder ("../") would get round that.
#   cmake -DSOURCE=<src directory> -P include_wall.cmake
file(GLOB_RECURSE sources "${SOURCE}/*.cpp" "${SOURCE}/*.h")
set(found "")
foreach(source ${sources})
  file(STRINGS "${source}" climbing REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
  if(climbing)
    file(RELATIVE_PATH shown "${SOURCE}" "${source}")
    string(APPEND found "\n  src/${shown}: ${climbing}")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "An include climbs out of its floor's folder:${found}")
endif()
