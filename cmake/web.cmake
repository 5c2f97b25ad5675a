# The browser build (cmake/emscripten-web.cmake, the web preset), against the
# static libraries of scripts/web-deps.sh. Included by the top-level
# CMakeLists.txt in place of the desktop build.
#
# vardomine_web_libraries: what a program for the page links, SDL2, libpng,
# zlib and libopenmpt as .a files by path (a -l name could be taken for one of
# emscripten's ports, which Debian's frozen sysroot cannot build), with the
# link options they need.
include(CTest)

# Each by its files there, set anew on every configure: a cached search would
# keep the folder of an older cache key.
set(ZLIB_INCLUDE_DIR ${VARDOMINE_WEB_DEPS}/include CACHE PATH "zlib for the browser" FORCE)
set(ZLIB_LIBRARY_RELEASE ${VARDOMINE_WEB_DEPS}/lib/libz.a CACHE FILEPATH "zlib for the browser" FORCE)
set(PNG_PNG_INCLUDE_DIR ${VARDOMINE_WEB_DEPS}/include CACHE PATH "libpng for the browser" FORCE)
set(PNG_LIBRARY_RELEASE ${VARDOMINE_WEB_DEPS}/lib/libpng16.a CACHE FILEPATH "libpng for the browser" FORCE)
find_package(PNG REQUIRED)
set(VARDOMINE_SDL2_LIBRARY ${VARDOMINE_WEB_DEPS}/lib/libSDL2.a)
set(VARDOMINE_OPENMPT_LIBRARY ${VARDOMINE_WEB_DEPS}/lib/libopenmpt.a)
foreach(library ${VARDOMINE_SDL2_LIBRARY} ${VARDOMINE_OPENMPT_LIBRARY})
  if(NOT EXISTS ${library})
    message(FATAL_ERROR "${library} is missing: run scripts/web-deps.sh")
  endif()
endforeach()

add_library(vardomine_web_libraries INTERFACE)
# SDL's headers are included as <SDL.h>, as SDL's own sdl2-config says.
target_include_directories(vardomine_web_libraries INTERFACE ${VARDOMINE_WEB_DEPS}/include
  ${VARDOMINE_WEB_DEPS}/include/SDL2)
target_link_libraries(vardomine_web_libraries INTERFACE ${VARDOMINE_SDL2_LIBRARY} PNG::PNG ${VARDOMINE_OPENMPT_LIBRARY})
# libopenmpt reports a tune it cannot load by throwing (WebAssembly's own
# exceptions, scripts/web-deps.sh) and catches it inside its C interface: the
# program links them in, or the throw ends it.
target_link_options(vardomine_web_libraries INTERFACE
  # The link optimises too, for size (the libraries' link-time optimisation,
  # wasm-opt, unused code dropped), or the program is twice the size; the
  # game's frame costs the same as at -O2. emmalloc, the smaller malloc: the
  # game allocates nothing in play.
  $<$<CONFIG:Release,MinSizeRel>:-Oz>
  -sMALLOC=emmalloc
  -fwasm-exceptions
  # SDL's audio calls these from JavaScript; this emscripten leaves them out.
  # Read from a file: CMake would double the $ of their names.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/cmake/web/sdl-audio-functions.json)

# The libraries' own check, run under Node (the toolchain's emulator) reading
# the committed assets straight from the disk.
add_executable(web_libraries_check tests/web/libraries_check.cpp)
target_link_libraries(web_libraries_check PRIVATE vardomine_web_libraries)
# It catches libopenmpt's exceptions itself.
target_compile_options(web_libraries_check PRIVATE -fwasm-exceptions)
target_link_options(web_libraries_check PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1)
add_test(NAME web_libraries_check COMMAND web_libraries_check WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/assets)

# ---- The game for the page -----------------------------------------------------
# Bulk memory: a copy is one memory.copy instruction. Without it every copy of
# 512 bytes or more (each row of the background) is a call out to JavaScript,
# half the frame's time. Every browser with WebAssembly's exceptions has it.
add_compile_options(-Wall -Wextra -mbulk-memory)
include(platform/shared/shared.cmake)
include(game/game.cmake)
include(music/music.cmake)
target_link_libraries(vardomine_music PUBLIC vardomine_web_libraries)

# vardomine.js and vardomine.wasm: the SDL back end's window, keys and pads,
# the browser's own back end and main.
add_executable(vardomine
  platform/web/web_main.cpp
  platform/web/web_backend.cpp
  platform/web/hosted_pacing.cpp
  platform/web/touch_keys.cpp
  platform/sdl/window.cpp
  platform/sdl/surface_present.cpp
  platform/sdl/keyboard.cpp
  platform/sdl/keymap.cpp
  platform/sdl/pads.cpp)
target_link_libraries(vardomine PRIVATE vardomine_game vardomine_music vardomine_shared vardomine_web_libraries)
target_link_options(vardomine PRIVATE
  # The page makes the program (createVardomine) once the data files are in.
  -sMODULARIZE=1 -sEXPORT_NAME=createVardomine -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=[FS]
  -sINITIAL_MEMORY=33554432 -sALLOW_MEMORY_GROWTH=1)

# The site: the page, the program and the data files, all side by side, every
# address relative, so it plays from any folder of any static host; the web
# app manifest and its icons, and last the service worker that keeps every
# other file for playing offline, named by the version and their hash.
set(VARDOMINE_SITE ${CMAKE_BINARY_DIR}/site)
set(VARDOMINE_VERSION ${PROJECT_VERSION})
configure_file(platform/web/page/index.html ${CMAKE_BINARY_DIR}/page/index.html @ONLY)
find_program(VARDOMINE_PYTHON NAMES python3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
# The icons are enlarged with Debian's Pillow, which Debian's own Python has.
find_program(VARDOMINE_DEBIAN_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(site_files
  ${CMAKE_BINARY_DIR}/page/index.html
  ${PROJECT_SOURCE_DIR}/platform/web/page/page.js
  ${PROJECT_SOURCE_DIR}/platform/web/page/page.css
  ${PROJECT_SOURCE_DIR}/platform/web/page/manifest.webmanifest
  ${PROJECT_SOURCE_DIR}/assets/back.png
  ${PROJECT_SOURCE_DIR}/assets/chara.png
  ${PROJECT_SOURCE_DIR}/assets/chara2.png
  ${PROJECT_SOURCE_DIR}/assets/bgm.ptcop)
set(site_worker ${PROJECT_SOURCE_DIR}/platform/web/page/service-worker.js)
set(icon_tool ${PROJECT_SOURCE_DIR}/cmake/web/scale_icon.py)
set(worker_tool ${PROJECT_SOURCE_DIR}/cmake/web/site_worker.py)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VARDOMINE_SITE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VARDOMINE_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy ${site_files} $<TARGET_FILE:vardomine>
    $<TARGET_FILE_DIR:vardomine>/vardomine.wasm ${VARDOMINE_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/assets/icons/vardomine-32.png ${VARDOMINE_SITE}/icon.png
  # Shown at 48 px on a phone's home screen, where the desktop's small icon
  # (the moon alone) reads best; the splash screen's is the large one.
  COMMAND ${VARDOMINE_DEBIAN_PYTHON} ${icon_tool} ${PROJECT_SOURCE_DIR}/assets/icons/vardomine-64.png 3
    ${VARDOMINE_SITE}/icon-192.png
  COMMAND ${VARDOMINE_DEBIAN_PYTHON} ${icon_tool} ${PROJECT_SOURCE_DIR}/assets/icons/vardomine-256.png 2
    ${VARDOMINE_SITE}/icon-512.png
  COMMAND ${VARDOMINE_PYTHON} ${worker_tool} ${site_worker} ${VARDOMINE_SITE} ${PROJECT_VERSION}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/site.stamp
  DEPENDS vardomine ${site_files} ${site_worker} ${icon_tool} ${worker_tool}
    ${PROJECT_SOURCE_DIR}/assets/icons/vardomine-32.png ${PROJECT_SOURCE_DIR}/assets/icons/vardomine-64.png
    ${PROJECT_SOURCE_DIR}/assets/icons/vardomine-256.png
  COMMENT "The site in ${VARDOMINE_SITE}")
add_custom_target(site ALL DEPENDS ${CMAKE_BINARY_DIR}/site.stamp)

# The site zipped, index.html at its root: what a web game host takes.
set(VARDOMINE_WEB_ZIP ${CMAKE_BINARY_DIR}/vardomine-${PROJECT_VERSION}-web.zip)
set(site_names bgm.ptcop back.png chara.png chara2.png icon.png icon-192.png icon-512.png index.html
  manifest.webmanifest page.css page.js service-worker.js vardomine.js vardomine.wasm)
add_custom_command(OUTPUT ${VARDOMINE_WEB_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${VARDOMINE_WEB_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${VARDOMINE_WEB_ZIP} --format=zip ${site_names}
  # Dated by the last commit, owned by root, as the other packages are.
  COMMAND ${VARDOMINE_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/normalize_archive.py
    --source-dir ${PROJECT_SOURCE_DIR} ${VARDOMINE_WEB_ZIP}
  WORKING_DIRECTORY ${VARDOMINE_SITE}
  DEPENDS ${CMAKE_BINARY_DIR}/site.stamp ${PROJECT_SOURCE_DIR}/cmake/normalize_archive.py
  COMMENT "The site zipped: ${VARDOMINE_WEB_ZIP}")
add_custom_target(web_zip ALL DEPENDS ${VARDOMINE_WEB_ZIP})
# The site first: left side by side, a parallel build makes the site twice at once.
add_dependencies(web_zip site)
# The zip holds the site, and its worker names each of its other files.
add_test(NAME web_zip_holds_the_site COMMAND ${VARDOMINE_PYTHON} ${PROJECT_SOURCE_DIR}/tests/web/site_zip_check.py
  ${VARDOMINE_SITE} ${VARDOMINE_WEB_ZIP})

# ---- The page in Debian's chromium and firefox-esr ------------------------------
# tests/web/setup.sh installs the pinned driver first; each case runs alone in
# a fresh browser against the site served on 127.0.0.1 (tests/web/page_test.js),
# once in each engine. A case an engine's driver cannot run says why and
# reports itself skipped (page_test.js lists them).
add_test(NAME web_browser_driver COMMAND bash ${PROJECT_SOURCE_DIR}/tests/web/setup.sh)
set_tests_properties(web_browser_driver PROPERTIES FIXTURES_SETUP web_driver LABELS browser)
foreach(engine chromium firefox)
  add_test(NAME web_${engine}_check COMMAND node ${PROJECT_SOURCE_DIR}/tests/web/browser_check.js --engine ${engine})
  set_tests_properties(web_${engine}_check PROPERTIES FIXTURES_REQUIRED web_driver LABELS "browser;${engine}")
endforeach()
set(web_page_cases
    title_as_on_the_desktop
    sharp_at_pixel_ratio_2
    space_starts_play_music_and_sixty_frames
    a_tap_shorter_than_a_frame_starts_play
    a_second_tab_says_already_running
    a_broken_picture_is_named_on_the_page
    esc_ends_the_game
    a_browser_without_webassembly_is_told
    f11_goes_fullscreen_at_a_whole_factor
    touch_screens_show_the_whole_screen_sharp_and_the_controls_beside_it
    a_desktop_at_ratio_1_25_and_1_5_is_sharp
    touch_controls_play_the_game
    a_host_page_frame_fills_and_asks_for_a_click
    stands_still_hidden_or_without_the_focus
    the_page_installs_as_an_app
    after_one_visit_it_plays_offline
    a_new_version_takes_over_on_the_next_start
    without_a_service_worker_it_plays_online
    the_music_switch_by_its_button_and_m
    the_music_switch_without_storage
    a_broken_file_is_named_in_the_window_on_a_phone
    the_rules_are_reachable_on_a_phone
    nothing_lies_outside_the_safe_area
    a_wake_lock_in_play_let_go_at_the_end
    no_fullscreen_control_where_requestfullscreen_is_missing
    left_beside_right_at_every_phone_width
    a_rotation_while_right_is_held_releases_it
    a_host_frame_on_a_phone_takes_the_whole_factor
    a_failed_start_lets_another_tab_play
    pads_are_not_asked_for_until_one_connects
    the_sound_wakes_at_a_touchend_from_suspended_or_interrupted
    the_worker_takes_the_network_when_its_cache_fails)
# Each case has a browser, a profile and a server of its own, so cases run side
# by side; those that count frames a second or listen to the music run alone,
# since a browser starved of the cores drops frames and sound.
set(web_page_cases_alone
    space_starts_play_music_and_sixty_frames
    the_music_switch_by_its_button_and_m
    the_music_switch_without_storage)
foreach(engine chromium firefox)
  foreach(case ${web_page_cases})
    add_test(NAME web_page.${engine}.${case}
      COMMAND node ${PROJECT_SOURCE_DIR}/tests/web/page_test.js ${VARDOMINE_SITE} ${case} ${engine})
    set_tests_properties(web_page.${engine}.${case} PROPERTIES
      FIXTURES_REQUIRED web_driver LABELS "browser;${engine}" TIMEOUT 120 SKIP_RETURN_CODE 77)
    if(case IN_LIST web_page_cases_alone)
      set_tests_properties(web_page.${engine}.${case} PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endforeach()

# ---- The page in WebKit ----------------------------------------------------------
# WebKitGTK's MiniBrowser under Debian's WebKitWebDriver (tests/web/webkit.js),
# each run with an X server, a sound server, a proxy and a profile of its own;
# the cases its driver cannot run say why (page_test.js).
# (Its screenshot in the build folder, not the machine's /tmp.)
add_test(NAME web_webkit_check COMMAND node ${PROJECT_SOURCE_DIR}/tests/web/browser_check.js --engine webkit
  ${CMAKE_BINARY_DIR}/webkit-check.png)
set_tests_properties(web_webkit_check PROPERTIES FIXTURES_REQUIRED web_driver LABELS "browser;webkit")
foreach(case ${web_page_cases})
  add_test(NAME web_page.webkit.${case}
    COMMAND node ${PROJECT_SOURCE_DIR}/tests/web/page_test.js ${VARDOMINE_SITE} ${case} webkit)
  set_tests_properties(web_page.webkit.${case} PROPERTIES
    FIXTURES_REQUIRED web_driver LABELS "browser;webkit" TIMEOUT 120 SKIP_RETURN_CODE 77)
  if(case IN_LIST web_page_cases_alone)
    set_tests_properties(web_page.webkit.${case} PROPERTIES RUN_SERIAL TRUE)
  endif()
endforeach()

# ---- Benchmarks ----------------------------------------------------------------
# The game's frame as WebAssembly under Node, beside the native frame_cost:
#   (cd assets && node build-web/bench/frame_cost.js)
add_library(vardomine_fake STATIC platform/fake/fake_platform.cpp music/music_fake.cpp)
target_link_libraries(vardomine_fake PUBLIC vardomine_shared)
add_executable(frame_cost bench/frame_cost.cpp bench/play_frame.cpp)
target_link_libraries(frame_cost PRIVATE vardomine_game vardomine_fake vardomine_web_libraries)
target_link_options(frame_cost PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
set_target_properties(frame_cost PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
# The bare page the game's page is measured against (bench/web/run.js).
add_executable(bare_page bench/web/bare_page.cpp)
target_link_libraries(bare_page PRIVATE vardomine_web_libraries)
target_link_options(bare_page PRIVATE -sENVIRONMENT=web)
set_target_properties(bare_page PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/bare)
configure_file(bench/web/bare.html ${CMAKE_BINARY_DIR}/bench/bare/index.html COPYONLY)
