# The real vardomine program in a private Xvfb, driven through XTest.
pkg_check_modules(X11_HARNESS REQUIRED IMPORTED_TARGET x11 xtst)

# Reusable: Xvfb, child processes, windows by title, key events, captures.
add_library(x11_harness STATIC x11/x11_harness.cpp)
target_include_directories(x11_harness PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(x11_harness PUBLIC PkgConfig::X11_HARNESS PkgConfig::SDL2 test_isolation)

# The one fixture of every real-window suite, and their main().
add_library(real_window STATIC x11/real_window.cpp)
target_link_libraries(real_window PUBLIC x11_harness GTest::gtest)
target_compile_definitions(real_window PUBLIC
  VARDOMINE_PROGRAM="$<TARGET_FILE:vardomine>"
  VARDOMINE_LSAN_SUPPRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/x11/lsan_suppressions.txt"
  VARDOMINE_PROGRAM_SANITIZED=$<BOOL:${VARDOMINE_SANITIZE}>)
add_dependencies(real_window vardomine)

# Each test process, and every copy of the game it starts, has a network
# namespace of its own (real_window.h), where the game's one-copy claim lives:
# the real-window tests run side by side with any others. Each waits for what
# it needs to show, however slowly a busy machine brings it.
add_executable(real_program_tests real_program_test.cpp)
target_link_libraries(real_program_tests PRIVATE real_window)
gtest_discover_tests(real_program_tests PROPERTIES LABELS real-window)

# The window while the game stands still, and fullscreen under openbox.
add_executable(window_modes_tests window_modes_test.cpp)
target_link_libraries(window_modes_tests PRIVATE real_window)
gtest_discover_tests(window_modes_tests PROPERTIES LABELS real-window)

# A present that fails falls back to SDL's renderer: the game's own code on
# the tools' build of the SDL back end, in the suite's Xvfb.
add_executable(present_fallback_tests present_fallback_test.cpp)
target_link_libraries(present_fallback_tests PRIVATE real_window vardomine_game vardomine_sdl_tools)
target_compile_definitions(present_fallback_tests PRIVATE VARDOMINE_ASSETS="${PROJECT_SOURCE_DIR}/assets")
gtest_discover_tests(present_fallback_tests PROPERTIES LABELS real-window
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/x11/lsan_suppressions.txt")
