# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads),
# against the static libraries that scripts/windows-deps.sh builds:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VARDOMINE_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VARDOMINE_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARDOMINE_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${VARDOMINE_MINGW_HOST}-windres)

# Where the libraries are: given, or asked of the script that builds them
# (it alone knows the cache key).
if(NOT VARDOMINE_WINDOWS_DEPS)
  execute_process(
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows-deps.sh --prefix
    OUTPUT_VARIABLE VARDOMINE_WINDOWS_DEPS OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE deps_result)
  if(NOT deps_result EQUAL 0)
    message(FATAL_ERROR "scripts/windows-deps.sh --prefix failed")
  endif()
  set(VARDOMINE_WINDOWS_DEPS ${VARDOMINE_WINDOWS_DEPS} CACHE PATH "The Windows build's static libraries")
endif()
# try_compile projects read this file again and need the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VARDOMINE_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${VARDOMINE_MINGW_HOST} ${VARDOMINE_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the Windows libraries, never the machine's own.
set(ENV{PKG_CONFIG_LIBDIR} ${VARDOMINE_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
