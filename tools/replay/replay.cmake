# The replay runner: the real game on the fake back end, driven by a key
# script. A developer tool, not installed with the game.
add_library(vardomine_key_script STATIC tools/replay/key_script.cpp)
target_include_directories(vardomine_key_script PUBLIC ${PROJECT_SOURCE_DIR})

add_executable(replay tools/replay/replay.cpp)
target_link_libraries(replay PRIVATE vardomine_key_script vardomine_game vardomine_fake)

# Turns a run's JSON lines into a compact golden record and checks runs and
# screenshots against the committed ones.
add_library(vardomine_golden STATIC tools/replay/golden.cpp)
target_include_directories(vardomine_golden PUBLIC ${PROJECT_SOURCE_DIR})
add_executable(replay_golden tools/replay/golden_main.cpp)
target_link_libraries(replay_golden PRIVATE vardomine_golden PkgConfig::SDL2)
