# The game's pictures and tune are made from the readable sources in
# assets/src by two small tools; the results are committed beside them so the
# game runs without the tools. `cmake --build build --target assets` remakes
# them, and the tests check that the committed files are what the tools make.
if(NOT DEFINED VARDOMINE_ROOT)
  set(VARDOMINE_ROOT "${PROJECT_SOURCE_DIR}")
endif()
set(VARDOMINE_ASSETS "${VARDOMINE_ROOT}/assets")

find_package(PNG REQUIRED)
pkg_check_modules(MODPLUG REQUIRED IMPORTED_TARGET libmodplug)

add_executable(make_art
  "${VARDOMINE_ROOT}/tools/art/make_art.cpp"
  "${VARDOMINE_ROOT}/tools/art/image.cpp"
  "${VARDOMINE_ROOT}/tools/art/sheet.cpp"
  "${VARDOMINE_ROOT}/tools/art/scene.cpp"
  "${VARDOMINE_ROOT}/tools/art/icon.cpp")
target_compile_features(make_art PRIVATE cxx_std_17)
target_compile_options(make_art PRIVATE -Wall -Wextra)
target_link_libraries(make_art PRIVATE PNG::PNG)

add_executable(make_music
  "${VARDOMINE_ROOT}/tools/music/make_music.cpp"
  "${VARDOMINE_ROOT}/tools/music/score.cpp"
  "${VARDOMINE_ROOT}/tools/music/module.cpp")
target_compile_features(make_music PRIVATE cxx_std_17)
target_compile_options(make_music PRIVATE -Wall -Wextra)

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

if(BUILD_TESTING)
  # The tools write into the build tree; each committed file must match byte for byte.
  set(FRESH_ASSETS "${CMAKE_CURRENT_BINARY_DIR}/fresh_assets")
  add_test(NAME assets_fresh_folder COMMAND "${CMAKE_COMMAND}" -E make_directory "${FRESH_ASSETS}")
  set_tests_properties(assets_fresh_folder PROPERTIES FIXTURES_SETUP fresh_folder)
  add_test(NAME assets_make_art COMMAND make_art "${VARDOMINE_ASSETS}/src" "${FRESH_ASSETS}")
  add_test(NAME assets_make_music
    COMMAND make_music "${VARDOMINE_ASSETS}/src/bgm.score" "${FRESH_ASSETS}/bgm.ptcop")
  set_tests_properties(assets_make_art assets_make_music PROPERTIES
    FIXTURES_REQUIRED fresh_folder FIXTURES_SETUP fresh_assets)
  set(ICON_FILES icons/vardomine.ico icons/window_icon.inc)
  foreach(size 16 24 32 48 64 128 256)
    list(APPEND ICON_FILES icons/vardomine-${size}.png)
  endforeach()
  foreach(file back.png chara.png chara2.png bgm.ptcop ${ICON_FILES})
    get_filename_component(name "${file}" NAME)
    add_test(NAME assets_committed_${name}_matches_sources
      COMMAND "${CMAKE_COMMAND}" -E compare_files "${FRESH_ASSETS}/${file}" "${VARDOMINE_ASSETS}/${file}")
    set_tests_properties(assets_committed_${name}_matches_sources PROPERTIES FIXTURES_REQUIRED fresh_assets)
  endforeach()

  add_executable(assets_test "${VARDOMINE_ROOT}/tests/assets_test.cpp")
  target_compile_features(assets_test PRIVATE cxx_std_17)
  target_compile_options(assets_test PRIVATE -Wall -Wextra)
  target_compile_definitions(assets_test PRIVATE VARDOMINE_ASSETS_DIR="${VARDOMINE_ASSETS}")
  target_link_libraries(assets_test PRIVATE GTest::gtest_main PkgConfig::SDL2 PkgConfig::MODPLUG)
  gtest_discover_tests(assets_test)
endif()
