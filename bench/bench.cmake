# Benchmarks: the frame cost against the fake back end (Google Benchmark), and
# the real game and a bare SDL2 loop under a real window, for the whole frame,
# start-up, memory and pacing. bench/run_all.sh runs them; none is a timed test.
option(VARDOMINE_BENCHMARKS "Build the benchmarks in bench/" ON)
if(NOT VARDOMINE_BENCHMARKS)
  return()
endif()

set(VARDOMINE_BENCH_DIR ${CMAKE_BINARY_DIR}/bench)

# The bare programs link plain SDL2 and nothing else, as the least an SDL2 game links.
pkg_check_modules(VARDOMINE_BARE_SDL2 REQUIRED IMPORTED_TARGET sdl2)

find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(frame_bench bench/frame_bench.cpp bench/play_frame.cpp)
  target_link_libraries(frame_bench PRIVATE vardomine_game vardomine_fake benchmark::benchmark)
  target_compile_definitions(frame_bench PRIVATE VARDOMINE_BENCH_ASSET_DIR="${PROJECT_SOURCE_DIR}/assets")
  set_target_properties(frame_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VARDOMINE_BENCH_DIR})
  if(BUILD_TESTING)
    # Only that it runs: a few frames, no timing looked at.
    add_test(NAME frame_bench_smoke
             COMMAND frame_bench --benchmark_filter=PlayFrame/walkers/8 --benchmark_min_time=0.001)
    set_tests_properties(frame_bench_smoke PROPERTIES LABELS bench)
  endif()
else()
  message(STATUS "Google Benchmark not found: frame_bench is not built (install libbenchmark-dev)")
endif()

# The same frame timed by the clock alone, to set beside the browser build's
# (the web build makes the same program for Node).
add_executable(frame_cost bench/frame_cost.cpp bench/play_frame.cpp)
target_link_libraries(frame_cost PRIVATE vardomine_game vardomine_fake)
set_target_properties(frame_cost PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VARDOMINE_BENCH_DIR})

# The real game's start, frames and end on a state of its own, with a
# stopwatch on the present and a stop after N frames. It links the tools'
# build of the SDL back end (vardomine_sdl_tools).
add_executable(frame_timer bench/frame_timer.cpp)
target_link_libraries(frame_timer PRIVATE vardomine_game vardomine_sdl_tools)
set_target_properties(frame_timer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VARDOMINE_BENCH_DIR})

# The game's header only for the frame period and the margin, and the game's
# sleep; nothing else of the game is linked.
add_executable(bare_loop bench/bare_loop.cpp platform/system/precise_sleep_${VARDOMINE_SYSTEM}.cpp)
target_include_directories(bare_loop PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bare_loop PRIVATE PkgConfig::VARDOMINE_BARE_SDL2)
set_target_properties(bare_loop PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VARDOMINE_BENCH_DIR})

add_executable(startup_launcher bench/startup_launcher.cpp)
set_target_properties(startup_launcher PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VARDOMINE_BENCH_DIR})
