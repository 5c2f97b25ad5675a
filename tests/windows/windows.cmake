# The Windows build's vardomine.exe and its zip, run under Wine in a private
# Xvfb, driven like the Linux program (label windows). Added only when the
# Windows build folder is named (scripts/build-windows.sh makes it):
#   cmake -S . -B build -DVARDOMINE_WINDOWS_BUILD=$PWD/build-windows
set(VARDOMINE_WINDOWS_BUILD "" CACHE PATH "The Windows build folder whose vardomine.exe and zip the windows tests run")
if(NOT VARDOMINE_WINDOWS_BUILD)
  return()
endif()

set(VARDOMINE_WINE_PREFIX ${CMAKE_CURRENT_BINARY_DIR}/wine-prefix)
add_test(NAME windows_wine_prefix COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.sh make ${VARDOMINE_WINE_PREFIX})
add_test(NAME windows_wine_prefix_remove
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.sh remove ${VARDOMINE_WINE_PREFIX})
set_tests_properties(windows_wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix)
set_tests_properties(windows_wine_prefix_remove PROPERTIES FIXTURES_CLEANUP wine_prefix)
set_tests_properties(windows_wine_prefix windows_wine_prefix_remove PROPERTIES LABELS windows RUN_SERIAL TRUE)

add_executable(windows_game_tests ${CMAKE_CURRENT_LIST_DIR}/wine_game_test.cpp)
target_link_libraries(windows_game_tests PRIVATE real_window vardomine_golden)
target_compile_definitions(windows_game_tests PRIVATE
  VARDOMINE_WINDOWS_EXE="${VARDOMINE_WINDOWS_BUILD}/vardomine.exe"
  VARDOMINE_WINDOWS_ZIP="${VARDOMINE_WINDOWS_BUILD}/vardomine-${VARDOMINE_VERSION}-windows-x86_64.zip"
  VARDOMINE_WINE_PREFIX="${VARDOMINE_WINE_PREFIX}"
  VARDOMINE_REPLAY="$<TARGET_FILE:replay>"
  VARDOMINE_ASSETS="${PROJECT_SOURCE_DIR}/assets")
add_dependencies(windows_game_tests replay)
# These still run one at a time: they share one Wine prefix, whose one
# wineserver holds the exe's one-copy claim for every test at once (a network
# namespace does not part them), and a prefix of each test's own would cost
# each a minute of Wine's set-up.
gtest_discover_tests(windows_game_tests PROPERTIES
  LABELS windows RUN_SERIAL TRUE FIXTURES_REQUIRED wine_prefix TIMEOUT 300)

# The manifest in the exe as Windows reads it (RT_MANIFEST resource 1): per-monitor
# DPI awareness v2, so Windows never stretches the window with a blur.
add_test(NAME windows_exe_manifest
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/exe_manifest.py --check ${VARDOMINE_WINDOWS_BUILD}/vardomine.exe)
set_tests_properties(windows_exe_manifest PROPERTIES LABELS windows)
