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

include(${CMAKE_CURRENT_LIST_DIR}/libraries_prefix.cmake)
vardomine_libraries_prefix(VARDOMINE_WEB_DEPS web-deps.sh "The browser build's static libraries")

list(PREPEND CMAKE_FIND_ROOT_PATH ${VARDOMINE_WEB_DEPS})
# pkg-config sees only the web libraries, never the machine's own.
set(ENV{PKG_CONFIG_LIBDIR} ${VARDOMINE_WEB_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
