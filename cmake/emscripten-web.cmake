# Builds for the browser (WebAssembly) with Debian's emscripten, against the
# static libraries that scripts/web-deps.sh builds:
#   cmake --preset web
# (or cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten-web.cmake).
#
# Debian's own toolchain file does the rest; this one mends what it lacks here:
# - emcc and em++ run through cmake/web/, which tells a Node that is not
#   Debian's where Debian's acorn is;
# - programs built for the browser run under Node with its own fetch turned off
#   (this emscripten's loader would fetch the .wasm as a URL and fail), and
#   without emcmake's --experimental-wasm-threads, which Node 20 rejects;
# - the libraries are looked for in the web libraries' folder first (Debian's
#   sysroot is frozen: emscripten's ports cannot be built).
set(CMAKE_C_COMPILER ${CMAKE_CURRENT_LIST_DIR}/web/emcc)
set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/web/em++)
find_program(VARDOMINE_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VARDOMINE_NODE} --no-experimental-fetch)
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Where the libraries are: given, or asked of the script that builds them
# (it alone knows the cache key); try_compile projects read this file again
# and need the same folder.
if(NOT VARDOMINE_WEB_DEPS)
  execute_process(
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/web-deps.sh --prefix
    OUTPUT_VARIABLE VARDOMINE_WEB_DEPS OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE deps_result)
  if(NOT deps_result EQUAL 0)
    message(FATAL_ERROR "scripts/web-deps.sh --prefix failed")
  endif()
  set(VARDOMINE_WEB_DEPS ${VARDOMINE_WEB_DEPS} CACHE PATH "The browser build's static libraries")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VARDOMINE_WEB_DEPS)

list(PREPEND CMAKE_FIND_ROOT_PATH ${VARDOMINE_WEB_DEPS})
# pkg-config sees only the web libraries, never the machine's own.
set(ENV{PKG_CONFIG_LIBDIR} ${VARDOMINE_WEB_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
