/*
 * Prepares a fresh game on the fake back end, registers solid-colour pictures, filters the fake's
 * recorded calls by prefix, and reads single pixels of the shared screen.
 */
#include "tests/test_support.h"

#include "platform/platform.h"
#include "platform/shared/pictures.h"
#include "platform/shared/screen.h"

GameState FreshGame(std::uint32_t seed) {
  fake::Reset();
  fake::SetSeed(seed);
  SetScreenMode(320, 240, 32, 60);
  InitLibrary();
  return GameState{};
}

int SolidImage(int w, int h, std::uint32_t color, bool hasAlpha) {
  pictures::Image image;
  image.width = w;
  image.height = h;
  image.hasAlpha = hasAlpha;
  // Widened before multiplying so w * h cannot overflow int; a 3x2 picture gets 6 copies of color.
  image.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), color);
  return pictures::Add(std::move(image));
}

int CountCalls(const std::string& prefix) { return static_cast<int>(CallsStartingWith(prefix).size()); }

std::vector<std::string> CallsStartingWith(const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& call : fake::Calls()) {
    // An empty prefix matches every call; a call shorter than the prefix never matches.
    if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
  }
  return found;
}

// Row-major: on a 320-wide screen, (3,2) is index 643.
std::uint32_t PixelAt(int x, int y) { return screen::Pixels()[y * screen::Width() + x]; }
