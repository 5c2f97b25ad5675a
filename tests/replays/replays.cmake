# Golden replays: each key script is played once by the replay runner and its
# frames and screenshots are checked against the committed records
# (tests/replays/runs.txt lists them; tests/replays/rerecord.sh makes them anew).
add_executable(replay_tool_tests tests/replays/key_script_test.cpp tests/replays/golden_test.cpp)
target_link_libraries(replay_tool_tests PRIVATE vardomine_key_script vardomine_golden GTest::gtest_main)
gtest_discover_tests(replay_tool_tests PROPERTIES LABELS replay)

set(VARDOMINE_REPLAYS_DIR ${PROJECT_SOURCE_DIR}/tests/replays)
file(STRINGS ${VARDOMINE_REPLAYS_DIR}/runs.txt replayRuns REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VARDOMINE_REPLAYS_DIR}/runs.txt)
foreach(line IN LISTS replayRuns)
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(LENGTH fields count)
  if(count LESS 3)
    message(FATAL_ERROR "tests/replays/runs.txt: \"${line}\" needs a name, a script and a seed option")
  endif()
  list(GET fields 0 name)
  list(GET fields 1 script)
  list(GET fields 2 seed)
  set(shots)
  if(count GREATER 3)
    list(SUBLIST fields 3 -1 shots)
  endif()
  string(REPLACE ";" "," shotsArg "${shots}")
  add_test(NAME replay.${name}
           COMMAND ${CMAKE_COMMAND} -DMODE=check -DREPLAY=$<TARGET_FILE:replay>
                   -DGOLDEN_TOOL=$<TARGET_FILE:replay_golden> -DDIR=${VARDOMINE_REPLAYS_DIR}
                   -DASSETS=${PROJECT_SOURCE_DIR}/assets -DWORK=${CMAKE_BINARY_DIR}/replays -DNAME=${name}
                   -DSCRIPT=${script} -DSEED=${seed} -DSHOTS=${shotsArg}
                   -P ${VARDOMINE_REPLAYS_DIR}/run_golden.cmake)
  set_tests_properties(replay.${name} PROPERTIES LABELS replay)
endforeach()

# Bad scripts and options: one clear message, exit status 2, no JSON. TEXT is
# written to bad.keys (| ends a line), or fed to standard input with STDIN;
# @SCRIPT@ and @WORK@ in ARGS name that file and the test's scratch folder.
function(vardomine_replay_rejects)
  cmake_parse_arguments(PARSE_ARGV 0 case "STDIN" "NAME;TEXT;EXPECT" "ARGS")
  set(extra)
  if(DEFINED case_TEXT)
    list(APPEND extra "-DTEXT=${case_TEXT}")
  endif()
  if(case_STDIN)
    list(APPEND extra -DSTDIN=1)
  endif()
  string(REPLACE ";" "|" args "${case_ARGS}")
  add_test(NAME replay.rejects.${case_NAME}
           COMMAND ${CMAKE_COMMAND} -DREPLAY=$<TARGET_FILE:replay>
                   -DWORK=${CMAKE_BINARY_DIR}/replays/rejects/${case_NAME} ${extra} "-DARGS=${args}"
                   "-DEXPECT=${case_EXPECT}" -P ${VARDOMINE_REPLAYS_DIR}/expect_rejected.cmake)
  set_tests_properties(replay.rejects.${case_NAME} PROPERTIES LABELS replay)
endfunction()

vardomine_replay_rejects(NAME unknown_key TEXT "1 up|2 jump" ARGS @SCRIPT@
                         EXPECT "bad\\.keys:2: unknown key \"jump\"")
vardomine_replay_rejects(NAME zero_count TEXT "1 up|0 up" ARGS @SCRIPT@
                         EXPECT "bad\\.keys:2: \"0\" is not a frame count")
vardomine_replay_rejects(NAME fraction_count TEXT "# half a frame?|1.5 up" ARGS @SCRIPT@
                         EXPECT "bad\\.keys:2: \"1\\.5\" is not a frame count")
vardomine_replay_rejects(NAME bad_line_on_stdin TEXT "up 10" STDIN ARGS -
                         EXPECT "<stdin>:1: \"up\" is not a frame count")
vardomine_replay_rejects(NAME missing_file ARGS @WORK@/no-such.keys
                         EXPECT "cannot read .*no-such\\.keys: No such file")
vardomine_replay_rejects(NAME directory ARGS @WORK@ EXPECT "cannot read .*: Is a directory")
vardomine_replay_rejects(NAME bad_seed_option TEXT "5" ARGS --seed -3 @SCRIPT@ EXPECT "--seed needs a whole number")
vardomine_replay_rejects(NAME screenshot_past_the_end TEXT "5" ARGS --screenshot 5:@WORK@/x.png @SCRIPT@
                         EXPECT "screenshot frame 5 is past the script's last frame \\(4\\)")

# The real program in a real X server against the runner: the same title
# screen. Needs the fixture of the real-window tests.
add_executable(same_title_tests tests/replays/same_title_test.cpp)
target_link_libraries(same_title_tests PRIVATE real_window vardomine_golden)
target_compile_definitions(same_title_tests PRIVATE
  VARDOMINE_REPLAY="$<TARGET_FILE:replay>"
  VARDOMINE_ASSETS="${PROJECT_SOURCE_DIR}/assets")
add_dependencies(same_title_tests replay)
gtest_discover_tests(same_title_tests PROPERTIES LABELS real-window)

# The same title on Wayland: the real program in weston nested in a private
# Xvfb, against the runner; Space starts play and Esc ends it there too.
add_executable(weston_tests tests/replays/weston_test.cpp)
target_link_libraries(weston_tests PRIVATE real_window vardomine_golden)
target_compile_definitions(weston_tests PRIVATE
  VARDOMINE_REPLAY="$<TARGET_FILE:replay>"
  VARDOMINE_ASSETS="${PROJECT_SOURCE_DIR}/assets")
add_dependencies(weston_tests replay)
gtest_discover_tests(weston_tests PROPERTIES LABELS real-window)
