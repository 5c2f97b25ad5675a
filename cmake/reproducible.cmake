# A release build gives the same bytes whichever folder it is built in and
# whenever: scripts/release.sh turns this on for each of the packages (and
# the package scripts do, since what they make is what players get). Off for
# everyday builds, whose debug information names the real source folder for
# the debugger. What is left to make the archives the same (times, order,
# owners) is cmake/cpack_post_build.cmake's.
option(VARDOMINE_REPRODUCIBLE "Build the same bytes from any folder at any time" OFF)
if(NOT VARDOMINE_REPRODUCIBLE)
  return()
endif()

# The folders leave the objects (__FILE__ in asserts, debug information):
# the source folder becomes ".", the build folder (which may lie inside it,
# and so is given last, to be matched first) "build".
add_compile_options(
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>"
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")

if(WIN32)
  # The PE header's link time would make every build differ.
  add_link_options(-Wl,--no-insert-timestamp)
endif()
