#include "bench/play_frame.h"

#include <filesystem>
#include <limits>

#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "platform/shared/pictures.h"

namespace {

bool g_realAssets = false;
GameState* g_steered = nullptr;  // the state whose next frame the keys are for
std::int64_t g_clock = 0;

// Walk to one bound, then back to the other.
void WalkKeys(int, char keys[256]) {
  const GameState& state = *g_steered;
  if (state.facingLeft) {
    keys[state.playerX > 0.0 ? kKeyLeft : kKeyRight] = 1;
  } else {
    keys[state.playerX < 288.0 ? kKeyRight : kKeyLeft] = 1;
  }
}

// A sprite sheet like the real ones: transparent around an opaque body, with a
// ring of half-transparent pixels so the blend path runs too.
int SheetFixture(int width, int height) {
  pictures::Image image;
  image.width = width;
  image.height = height;
  image.hasAlpha = true;
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int cx = x % 32, cy = y % 48;
      std::uint32_t alpha = 0;
      if (cx >= 8 && cx < 24 && cy >= 4 && cy < 46)
        alpha = 255;
      else if (cx >= 7 && cx < 25 && cy >= 3 && cy < 47)
        alpha = 128;
      image.pixels[static_cast<std::size_t>(y) * width + x] = alpha << 24 | 0x00C08040u;
    }
  }
  return pictures::Add(std::move(image));
}

// The background like the real one: no alpha, so drawn transparent its black pixels are skipped.
int BackFixture() {
  pictures::Image image;
  image.width = 320;
  image.height = 240;
  image.hasAlpha = false;
  image.pixels.resize(320 * 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      image.pixels[static_cast<std::size_t>(y) * 320 + x] =
          0xFF000000u | static_cast<std::uint32_t>(y < 200 ? 0x101030 + (x & 7) : 0x203010);
  return pictures::Add(std::move(image));
}

}  // namespace

GameState OpenPlayFrame(int walkers, const char* assetDir) {
  fake::Reset();
  fake::SetRecording(false);
  fake::SetKeys(WalkKeys);
  // Each reading is a period after the one before, so every pacing wait ends at its first reading.
  fake::SetClock([] { return g_clock += kFramePeriodMicroseconds; });
  fake::CloseAfterFrames(std::numeric_limits<int>::max());

  // The game loads its pictures from the working directory.
  GameState state;
  std::error_code error;
  const std::filesystem::path home = std::filesystem::current_path(error);
  const bool inAssets = assetDir != nullptr && *assetDir != '\0';
  if (inAssets) std::filesystem::current_path(assetDir, error);
  StartGame(state);
  if (inAssets) std::filesystem::current_path(home, error);
  g_realAssets = state.backImage >= 0 && state.playerImage >= 0 && state.walkerImage >= 0;
  if (state.backImage < 0) state.backImage = BackFixture();
  if (state.playerImage < 0) state.playerImage = SheetFixture(128, 96);
  if (state.walkerImage < 0) state.walkerImage = SheetFixture(128, 48);

  state.scene = Play;
  state.sceneFrames = 1;
  // The player walks 30 pixels above the ground line, where no walker touches
  // it: every frame is then a whole play frame with its TIME line.
  state.playerY = kGroundY - 30.0;
  state.gazeFrames = 200;  // below the first growth step, so the count stays as set
  state.walkerCount = walkers;
  for (int slot = 0; slot < kWalkerSlots; ++slot) {
    state.walkers[slot].x = 8.0 + 38.0 * slot;
    state.walkers[slot].speed = (1 + slot % 4) / 1.8;
  }
  return state;
}

bool PlayFrameUsesRealAssets() { return g_realAssets; }

void RunPlayFrame(GameState& state) {
  g_steered = &state;
  RunFrame(state);
  if (state.scene != Play) {
    state.scene = Play;
    state.caught = false;
  }
}

void ClosePlayFrame() { EndGame(); }
