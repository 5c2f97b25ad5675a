# The replay runner: the real game on the fake back end, driven by a key
# script. A developer tool, not installed with the game. Its JSON is written
# and read with nlohmann-json.
find_package(nlohmann_json 3 REQUIRED)

add_library(vardomine_key_script STATIC tools/replay/key_script.cpp)
target_include_directories(vardomine_key_script PUBLIC ${PROJECT_SOURCE_DIR})

add_executable(replay tools/replay/replay.cpp)
target_link_libraries(replay PRIVATE vardomine_key_script vardomine_game vardomine_fake nlohmann_json::nlohmann_json)

# Turns a run's JSON lines into a golden record of what changed from frame to
# frame and checks runs and screenshots against the committed ones.
add_library(vardomine_golden STATIC tools/replay/golden.cpp)
target_include_directories(vardomine_golden PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vardomine_golden PRIVATE nlohmann_json::nlohmann_json)
add_executable(replay_golden tools/replay/golden_main.cpp)
target_link_libraries(replay_golden PRIVATE vardomine_golden PkgConfig::SDL2)
