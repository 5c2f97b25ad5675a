#include "bench/play_frame.h"

#include <cstring>
#include <string>

#include "platform/fake_platform.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace {

bool g_realAssets = false;

// A sprite sheet like the real ones: transparent around an opaque body, with a
// ring of half-transparent pixels so the blend path runs too.
int SheetFixture(int width, int height) {
  screen::Image image;
  image.width = width;
  image.height = height;
  image.hasAlpha = true;
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int cx = x % 32, cy = y % 48;
      std::uint32_t alpha = 0;
      if (cx >= 8 && cx < 24 && cy >= 4 && cy < 46) alpha = 255;
      else if (cx >= 7 && cx < 25 && cy >= 3 && cy < 47) alpha = 128;
      image.pixels[static_cast<std::size_t>(y) * width + x] = alpha << 24 | 0x00C08040u;
    }
  }
  return screen::AddImage(std::move(image));
}

// The background like the real one: no alpha, so drawn transparent its black pixels are skipped.
int BackFixture() {
  screen::Image image;
  image.width = 320;
  image.height = 240;
  image.hasAlpha = false;
  image.pixels.resize(320 * 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      image.pixels[static_cast<std::size_t>(y) * 320 + x] =
          0xFF000000u | static_cast<std::uint32_t>(y < 200 ? 0x101030 + (x & 7) : 0x203010);
  return screen::AddImage(std::move(image));
}

}  // namespace

GameState OpenPlayFrame(int walkers, const char* assetDir) {
  fake::Reset();
  fake::SetRecording(false);
  SetScreenMode(320, 240, 32, 60);
  InitLibrary();

  GameState state;
  const std::string dir = assetDir != nullptr ? assetDir : "";
  int real = 0;
  auto load = [&](const char* name, int fallback()) {
    const int handle = dir.empty() ? -1 : LoadImageFile((dir + "/" + name).c_str());
    if (handle >= 0) {
      ++real;
      return handle;
    }
    return fallback();
  };
  state.backImage = load("back.png", BackFixture);
  state.playerImage = load("chara.png", [] { return SheetFixture(128, 96); });
  state.walkerImage = load("chara2.png", [] { return SheetFixture(128, 48); });
  g_realAssets = real == 3;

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
  DebugClear();
  ClearScreen();
  // Walk to one bound, then back to the other.
  std::memset(state.keys, 0, sizeof state.keys);
  if (state.facingLeft) {
    state.keys[state.playerX > 0.0 ? kKeyLeft : kKeyRight] = 1;
  } else {
    state.keys[state.playerX < 288.0 ? kKeyRight : kKeyLeft] = 1;
  }
  RunScene(state);
  screen::DrawDebugLayer();
  state.sceneFrames += 1;
  if (state.scene != Play) {
    state.scene = Play;
    state.caught = false;
  }
}
