# The game's rules: standard headers and the platform and music headers only.
# Included by the desktop build and the browser build alike.
add_library(vardomine_game STATIC
  ${PROJECT_SOURCE_DIR}/game/entry.cpp
  ${PROJECT_SOURCE_DIR}/game/scenes.cpp
  ${PROJECT_SOURCE_DIR}/game/player.cpp
  ${PROJECT_SOURCE_DIR}/game/walkers.cpp
  ${PROJECT_SOURCE_DIR}/game/texts.cpp)
target_include_directories(vardomine_game PUBLIC ${PROJECT_SOURCE_DIR})
