# The game's pictures and tune are made from the readable sources in
# assets/src by two small tools; the results are committed beside them so the
# game runs without the tools. `cmake --build build --target assets` remakes
# them, and the tests (tests/CMakeLists.txt) check that the committed files are
# what the tools make.
set(VARDOMINE_ASSETS "${PROJECT_SOURCE_DIR}/assets")

find_package(PNG REQUIRED)

add_executable(make_art
  tools/art/make_art.cpp
  tools/art/image.cpp
  tools/art/sheet.cpp
  tools/art/scene.cpp
  tools/art/icon.cpp)
target_link_libraries(make_art PRIVATE PNG::PNG)

add_executable(make_music
  tools/music/make_music.cpp
  tools/music/score.cpp
  tools/music/module.cpp)

set(ASSET_SOURCES
  "${VARDOMINE_ASSETS}/src/back.scene"
  "${VARDOMINE_ASSETS}/src/chara.sheet"
  "${VARDOMINE_ASSETS}/src/chara2.sheet"
  "${VARDOMINE_ASSETS}/src/bgm.score")

add_custom_target(assets
  COMMAND make_art "${VARDOMINE_ASSETS}/src" "${VARDOMINE_ASSETS}"
  COMMAND make_music "${VARDOMINE_ASSETS}/src/bgm.score" "${VARDOMINE_ASSETS}/bgm.ptcop"
  DEPENDS ${ASSET_SOURCES}
  COMMENT "Remaking back.png, chara.png, chara2.png, the icons and bgm.ptcop from assets/src"
  VERBATIM)
