# The .deb, installed for real and played: built for release and installed by
# a setup step, removed by a cleanup step, all under the label `package`.
# Installing needs root (the CI runs as root); anyone else sees all three skip.
set(VARDOMINE_PACKAGE_BUILD ${CMAKE_BINARY_DIR}/package)

add_test(NAME package_build_and_install
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/setup.sh ${VARDOMINE_PACKAGE_BUILD})
add_test(NAME package_remove COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/cleanup.sh)
set_tests_properties(package_build_and_install PROPERTIES FIXTURES_SETUP installed_package)
set_tests_properties(package_remove PROPERTIES FIXTURES_CLEANUP installed_package)

add_executable(installed_game_tests ${CMAKE_CURRENT_LIST_DIR}/installed_game_test.cpp)
target_link_libraries(installed_game_tests PRIVATE real_window)
gtest_discover_tests(installed_game_tests PROPERTIES
  FIXTURES_REQUIRED installed_package LABELS package RUN_SERIAL TRUE)

# Building the package takes a core for a while, and the installed game
# busy-waits on another: these run alone.
set_tests_properties(package_build_and_install package_remove PROPERTIES
  LABELS package RUN_SERIAL TRUE SKIP_RETURN_CODE 77 TIMEOUT 900)
