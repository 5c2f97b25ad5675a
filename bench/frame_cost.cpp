// The game's own work for one play frame, timed by the clock alone, so that
// the same source runs natively and as WebAssembly under Node and the two can
// be set side by side (Google Benchmark is not built for the browser).
//   frame_cost [FRAMES [WALKERS]]    in a folder with the pictures
// Prints the median of nine runs of FRAMES frames, in nanoseconds a frame,
// and a hash of the last frame (both builds must draw the same pixels).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench/play_frame.h"
#include "platform/shared/screen.h"

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int walkers = argc > 2 ? std::atoi(argv[2]) : 8;
  GameState state = OpenPlayFrame(walkers, ".");
  for (int i = 0; i < 200; ++i) RunPlayFrame(state);  // warm-up, not counted
  double runs[9];
  for (double& run : runs) {
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) RunPlayFrame(state);
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - began;
    run = took.count() / frames;
  }
  std::sort(runs, runs + 9);
  std::uint64_t hash = 1469598103934665603u;
  for (int i = 0; i < screen::Width() * screen::Height(); ++i) hash = (hash ^ screen::Pixels()[i]) * 1099511628211u;
  std::printf(
      "%.0f ns a frame (median of 9 runs of %d frames; fastest %.0f, slowest %.0f), %d walkers, %s, "
      "last frame %016llx\n",
      runs[4], frames, runs[0], runs[8], state.walkerCount, PlayFrameUsesRealAssets() ? "assets" : "fixtures",
      static_cast<unsigned long long>(hash));
  ClosePlayFrame();
  return 0;
}
