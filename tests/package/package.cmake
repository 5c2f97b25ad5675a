# The .deb, built for release and checked by a setup step, then installed for
# real and played, all under the label `package`. Each install goes into a
# throwaway layer over the system (system_layer.sh), so the machine's own
# packages stay as they were; installing needs root (the CI runs as root).
set(VARDOMINE_PACKAGE_BUILD ${CMAKE_BINARY_DIR}/package)

add_test(NAME package_build_and_check
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/setup.sh ${VARDOMINE_PACKAGE_BUILD})
set_tests_properties(package_build_and_check PROPERTIES FIXTURES_SETUP package_deb)

add_executable(installed_game_tests ${CMAKE_CURRENT_LIST_DIR}/installed_game_test.cpp)
target_link_libraries(installed_game_tests PRIVATE real_window)
target_compile_definitions(installed_game_tests PRIVATE VARDOMINE_APP_ID="${VARDOMINE_APP_ID}")
# Run only with the package installed, by installed.sh.
add_test(NAME package_installed_game
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/installed.sh ${VARDOMINE_PACKAGE_BUILD}
    $<TARGET_FILE:installed_game_tests>)
add_test(NAME package_waits_for_the_dpkg_lock
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/lock_test.sh ${VARDOMINE_PACKAGE_BUILD})
add_test(NAME package_keeps_the_players_copy
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/keeps_test.sh ${VARDOMINE_PACKAGE_BUILD})
set_tests_properties(package_installed_game package_waits_for_the_dpkg_lock package_keeps_the_players_copy
  PROPERTIES FIXTURES_REQUIRED package_deb)

# Building the package takes a core for a while, the installed game busy-waits
# on another, and the installs share the machine's dpkg lock: these run alone.
set_tests_properties(package_build_and_check package_installed_game package_waits_for_the_dpkg_lock
  package_keeps_the_players_copy PROPERTIES
  LABELS package RUN_SERIAL TRUE SKIP_RETURN_CODE 77 TIMEOUT 900)
