# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads),
# against the static libraries that scripts/windows-deps.sh builds:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VARDOMINE_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VARDOMINE_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARDOMINE_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${VARDOMINE_MINGW_HOST}-windres)

include(${CMAKE_CURRENT_LIST_DIR}/libraries_prefix.cmake)
vardomine_libraries_prefix(VARDOMINE_WINDOWS_DEPS windows-deps.sh "The Windows build's static libraries")

set(CMAKE_FIND_ROOT_PATH /usr/${VARDOMINE_MINGW_HOST} ${VARDOMINE_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the Windows libraries, never the machine's own.
set(ENV{PKG_CONFIG_LIBDIR} ${VARDOMINE_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
