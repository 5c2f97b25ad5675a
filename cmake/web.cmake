# The browser build (cmake/emscripten-web.cmake, the web preset), against the
# static libraries of scripts/web-deps.sh. Included by the top-level
# CMakeLists.txt in place of the desktop build.
#
# vardomine_web_libraries: what a program for the page links, SDL2, libpng,
# zlib and libopenmpt as .a files by path (a -l name could be taken for one of
# emscripten's ports, which Debian's frozen sysroot cannot build), with the
# link options they need.
# Only the SDL2 built there: a search anywhere else would end at the sysroot's
# port stub, which links nothing.
find_package(SDL2 REQUIRED CONFIG NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH PATHS ${VARDOMINE_WEB_DEPS}/lib/cmake/SDL2)
find_package(PNG REQUIRED)
find_library(VARDOMINE_OPENMPT_LIBRARY NAMES libopenmpt.a REQUIRED NO_DEFAULT_PATH
  PATHS ${VARDOMINE_WEB_DEPS}/lib)

add_library(vardomine_web_libraries INTERFACE)
target_include_directories(vardomine_web_libraries INTERFACE ${VARDOMINE_WEB_DEPS}/include)
target_link_libraries(vardomine_web_libraries INTERFACE SDL2::SDL2-static PNG::PNG ${VARDOMINE_OPENMPT_LIBRARY})
# libopenmpt reports a tune it cannot load by throwing, and the code that
# calls it catches: without -fexceptions the catch is compiled away and the
# throw ends the program.
target_compile_options(vardomine_web_libraries INTERFACE -fexceptions)
target_link_options(vardomine_web_libraries INTERFACE
  -fexceptions
  # SDL's audio calls these from JavaScript; this emscripten leaves them out.
  # Read from a file: CMake would double the $ of their names.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/cmake/web/sdl-audio-functions.json)

# The libraries' own check, run under Node (the toolchain's emulator) reading
# the committed assets straight from the disk.
add_executable(web_libraries_check tests/web/libraries_check.cpp)
target_link_libraries(web_libraries_check PRIVATE vardomine_web_libraries)
target_link_options(web_libraries_check PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1)
include(CTest)
add_test(NAME web_libraries_check COMMAND web_libraries_check WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/assets)
