// The game's own work for one play frame (its RunFrame), against the fake back
// end's clock and the real software screen, for 1 to 8 walkers; and the parts
// of that frame alone, to see where the time goes; and the one-off making of
// the bold glyphs from the regular ones, done before the first bold text.
//
// The pictures come from the source tree's assets/ when they are there, else
// from fixtures of the same sizes; the label of each result says which.
//
// `frame_bench --count-frames N WALKERS` runs N frames without the benchmark
// library, for callgrind (--toggle-collect=*CountedFrame*).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/play_frame.h"
#include "platform/platform.h"
#include "platform/shared/debug_layer.h"
#include "platform/shared/font.h"
#include "platform/shared/screen.h"

namespace {

const char* AssetDir() { return VARDOMINE_BENCH_ASSET_DIR; }

void PlayFrame(benchmark::State& run) {
  GameState state = OpenPlayFrame(static_cast<int>(run.range(0)), AssetDir());
  for (auto _ : run) {
    RunPlayFrame(state);
    benchmark::DoNotOptimize(screen::Pixels()[0]);
    benchmark::ClobberMemory();
  }
  run.SetLabel(PlayFrameUsesRealAssets() ? "assets" : "fixtures");
  ClosePlayFrame();
}

void ClearOnly(benchmark::State& run) {
  OpenPlayFrame(1, AssetDir());
  for (auto _ : run) {
    ClearScreen();
    benchmark::ClobberMemory();
  }
  ClosePlayFrame();
}

void BackgroundOnly(benchmark::State& run) {
  const GameState state = OpenPlayFrame(1, AssetDir());
  for (auto _ : run) {
    DrawImageRect(0, 0, 0, 0, 320, 240, state.backImage, 1, 0);
    benchmark::ClobberMemory();
  }
  ClosePlayFrame();
}

void SpriteOnly(benchmark::State& run) {
  const GameState state = OpenPlayFrame(1, AssetDir());
  const int mirror = static_cast<int>(run.range(0));
  for (auto _ : run) {
    DrawImageRect(100, 160, 32, 0, 32, 48, state.walkerImage, 1, mirror);
    benchmark::ClobberMemory();
  }
  ClosePlayFrame();
}

void TimeLineAndDebugLayer(benchmark::State& run) {
  OpenPlayFrame(1, AssetDir());
  for (auto _ : run) {
    DebugClear();
    DebugPrint("TIME %d.%02d", 20, 34);
    debug_layer::Draw();
    benchmark::ClobberMemory();
  }
  ClosePlayFrame();
}

void MakeBoldFace(benchmark::State& run) {
  for (auto _ : run) {
    MakeBoldGlyphs();
    benchmark::ClobberMemory();
  }
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void Register() {
  auto withStats = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kNanosecond)->ComputeStatistics("min", Min)->ComputeStatistics("max", Max);
  };
  withStats(benchmark::RegisterBenchmark("PlayFrame/walkers", PlayFrame)->DenseRange(1, 8));
  withStats(benchmark::RegisterBenchmark("Part/ClearScreen", ClearOnly));
  withStats(benchmark::RegisterBenchmark("Part/Background", BackgroundOnly));
  withStats(benchmark::RegisterBenchmark("Part/Sprite/mirror", SpriteOnly)->DenseRange(0, 1));
  withStats(benchmark::RegisterBenchmark("Part/TimeLineAndDebugLayer", TimeLineAndDebugLayer));
  withStats(benchmark::RegisterBenchmark("Once/MakeBoldGlyphs", MakeBoldFace));
}

// Kept out of line so callgrind can count just the frames.
__attribute__((noinline)) void CountedFrame(GameState& state) { RunPlayFrame(state); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--count-frames") == 0) {
    const int frames = std::atoi(argv[2]);
    GameState state = OpenPlayFrame(std::atoi(argv[3]), AssetDir());
    RunPlayFrame(state);  // one warm-up frame, not counted
    for (int i = 0; i < frames; ++i) CountedFrame(state);
    // A hash of the last frame, so two builds of the screen can be compared.
    std::uint64_t hash = 1469598103934665603u;
    for (int i = 0; i < screen::Width() * screen::Height(); ++i) hash = (hash ^ screen::Pixels()[i]) * 1099511628211u;
    std::printf("%d frames, %d walkers, %s, last frame %016llx\n", frames, state.walkerCount,
                PlayFrameUsesRealAssets() ? "assets" : "fixtures", static_cast<unsigned long long>(hash));
    ClosePlayFrame();
    return 0;
  }
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
