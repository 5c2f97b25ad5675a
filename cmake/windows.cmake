# What the Windows build adds: a windowed program with no console, linked
# statically so that it needs no DLL beyond those Windows ships, and none of the
# tests, benchmarks or asset tools (they run on the Linux build).
# Included by the top-level CMakeLists.txt right after project(), before any
# library is looked for; cmake/mingw-w64-x86_64.cmake says where the libraries are.

set(CMAKE_WIN32_EXECUTABLE ON)  # -mwindows: WinMain start-up, no console window
# The icon and version resource (packaging/windows/vardomine.rc.in), through windres.
enable_language(RC)
add_link_options(-static -static-libgcc -static-libstdc++)
# A release program goes out without its symbol table (half of its size).
add_link_options($<$<CONFIG:Release,MinSizeRel>:-s>)

# pkg-config answers with what the static libraries need in turn (libopenmpt's
# libstdc++, SDL's Windows system libraries).
set(PKG_CONFIG_ARGN --static CACHE STRING "Arguments to supply to pkg-config")

# Cached before the options are declared, so these are the Windows defaults.
set(BUILD_TESTING OFF CACHE BOOL "Build the testing tree.")
set(VARDOMINE_TOOLS OFF CACHE BOOL "Build the asset tools and the replay runner")
set(VARDOMINE_BENCHMARKS OFF CACHE BOOL "Build the benchmarks in bench/")
