# The sound device lost and back, on a private PulseAudio server with a null
# sink that goes away and comes back, a server that is restarted, and one with
# no sink at the start; label sound-server. Run by scripts/test.sh in build-static/, against the static
# SDL 2.32 of the .tar.gz (patched where a server with no sink crashed it). In
# the everyday build it runs against Debian 12's SDL 2.26, whose PulseAudio
# driver crashes while the server has no sink at all (at the start every time,
# after the sink goes now and then): there the label is left out of
# scripts/test.sh.
add_executable(lost_sound_device_test ${CMAKE_CURRENT_LIST_DIR}/lost_sound_device_test.cpp)
target_link_libraries(lost_sound_device_test PRIVATE vardomine_sdl GTest::gtest_main)
target_compile_definitions(lost_sound_device_test PRIVATE VARDOMINE_ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets")
gtest_discover_tests(lost_sound_device_test PROPERTIES TIMEOUT 600 LABELS sound-server
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/x11/lsan_suppressions.txt")
