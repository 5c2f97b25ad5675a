# Bad data files and missing devices: the corpus of broken files, the real
# program run on each of them under Xvfb, and the long soak of the game logic.
# Included at the end of tests/CMakeLists.txt.

# The corpus is made from the game's own files at build time, the same bytes every time.
include(${CMAKE_CURRENT_SOURCE_DIR}/corpus/make_corpus.cmake)
set(VARDOMINE_CORPUS_DIR ${CMAKE_CURRENT_BINARY_DIR}/corpus)
set(VARDOMINE_GOOD_FILES
  ${PROJECT_SOURCE_DIR}/assets/back.png
  ${PROJECT_SOURCE_DIR}/assets/chara.png
  ${PROJECT_SOURCE_DIR}/assets/chara2.png
  ${PROJECT_SOURCE_DIR}/assets/bgm.ptcop)
add_custom_command(
  OUTPUT ${VARDOMINE_CORPUS_DIR}/made
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VARDOMINE_CORPUS_DIR}
  COMMAND make_corpus ${PROJECT_SOURCE_DIR}/assets ${VARDOMINE_CORPUS_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${VARDOMINE_CORPUS_DIR}/made
  DEPENDS make_corpus ${VARDOMINE_GOOD_FILES}
  COMMENT "Making the corpus of broken data files"
  VERBATIM)
add_custom_target(corpus ALL DEPENDS ${VARDOMINE_CORPUS_DIR}/made)

# The soak: score-attack games one after another on the fake back end, every
# rule checked every frame. 200,000 play frames by default; the 10,000,000-frame
# run carries the label soak and is left out of the default runs.
add_executable(soak_test soak_test.cpp test_support.cpp)
target_link_libraries(soak_test PRIVATE vardomine_game vardomine_fake GTest::gtest_main)
add_test(NAME soak_short COMMAND soak_test)
set_tests_properties(soak_short PROPERTIES ENVIRONMENT "VARDOMINE_SOAK_FRAMES=200000")
add_test(NAME soak_long COMMAND soak_test)
set_tests_properties(soak_long PROPERTIES ENVIRONMENT "VARDOMINE_SOAK_FRAMES=10000000" LABELS soak TIMEOUT 3600)

# The real program on every case of the corpus, and without a sound device or
# a display, in one private Xvfb (the fixture of the real-window tests).
add_executable(bad_files_test bad_files_test.cpp)
target_link_libraries(bad_files_test PRIVATE real_window vardomine_fake)
target_compile_definitions(bad_files_test PRIVATE
  VARDOMINE_ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets"
  VARDOMINE_CORPUS_DIR="${VARDOMINE_CORPUS_DIR}")
add_dependencies(bad_files_test corpus)
# One CTest entry per case, named for it (bad_files.Corpus/DataFile.*/back_missing,
# ...), each in its own X server and network namespace, so the cases run side
# by side; each holds a key until its effect shows.
gtest_discover_tests(bad_files_test TEST_PREFIX bad_files.
                     PROPERTIES LABELS bad-files TIMEOUT 600)
