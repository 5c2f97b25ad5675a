// The screen written straight into a window's framebuffer, in a window of
// SDL's dummy driver (whose framebuffer is plain memory SDL lets us read):
// sharp at the whole factor, centred on black after the window's size changes,
// and blended for the bilinear filter.
#include "platform/sdl/surface_present.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr std::uint32_t kLeftColour = 0xFF2040C0u;
constexpr std::uint32_t kRightColour = 0xFFF0E010u;

// Left half one colour, right half another: one sharp edge down the middle.
std::vector<std::uint32_t> TwoHalves() {
  std::vector<std::uint32_t> pixels(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) pixels[y * kWidth + x] = x < kWidth / 2 ? kLeftColour : kRightColour;
  return pixels;
}

std::uint32_t At(SDL_Surface* surface, int x, int y) {
  const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
  return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;  // the framebuffer keeps no alpha
}

class SurfacePresent : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("surface present test", 0, 0, 640, 480, 0);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    ASSERT_TRUE(surface_present::Fits(window_)) << SDL_GetPixelFormatName(SDL_GetWindowPixelFormat(window_));
  }
  void TearDown() override {
    surface_present::Forget();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  SDL_Window* window_ = nullptr;
};

TEST_F(SurfacePresent, SharpAtTwiceThenCentredOnBlackWhenTheWindowGrows) {
  const std::vector<std::uint32_t> screen = TwoHalves();
  ASSERT_TRUE(surface_present::Show(window_, screen.data(), kWidth, kHeight, false)) << SDL_GetError();
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  EXPECT_EQ(At(surface, 0, 0), kLeftColour & 0xFFFFFFu);
  EXPECT_EQ(At(surface, 319, 479), kLeftColour & 0xFFFFFFu);  // the edge stays sharp
  EXPECT_EQ(At(surface, 320, 0), kRightColour & 0xFFFFFFu);
  EXPECT_EQ(At(surface, 639, 479), kRightColour & 0xFFFFFFu);

  // A new size brings a new framebuffer; whatever it holds, the border turns black.
  SDL_SetWindowSize(window_, 700, 500);
  surface = SDL_GetWindowSurface(window_);
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  ASSERT_EQ(surface->w, 700);
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 0, 255));
  ASSERT_TRUE(surface_present::Show(window_, screen.data(), kWidth, kHeight, false)) << SDL_GetError();
  surface = SDL_GetWindowSurface(window_);
  // 2x is still the largest whole factor: 640x480 at (30, 10).
  EXPECT_EQ(At(surface, 29, 10), 0u);
  EXPECT_EQ(At(surface, 30, 10), kLeftColour & 0xFFFFFFu);
  EXPECT_EQ(At(surface, 669, 489), kRightColour & 0xFFFFFFu);
  EXPECT_EQ(At(surface, 670, 489), 0u);
  EXPECT_EQ(At(surface, 350, 9), 0u);
  EXPECT_EQ(At(surface, 350, 490), 0u);
}

TEST_F(SurfacePresent, TheBilinearFilterBlendsTheEdgeAndKeepsTheFlatParts) {
  const std::vector<std::uint32_t> screen = TwoHalves();
  ASSERT_TRUE(surface_present::Show(window_, screen.data(), kWidth, kHeight, true)) << SDL_GetError();
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  EXPECT_EQ(At(surface, 100, 240), kLeftColour & 0xFFFFFFu);
  EXPECT_EQ(At(surface, 540, 240), kRightColour & 0xFFFFFFu);
  // Beside the edge a blend of the two, which the sharp enlargement never shows.
  const std::uint32_t beside = At(surface, 320, 240);
  EXPECT_NE(beside, kLeftColour & 0xFFFFFFu);
  EXPECT_NE(beside, kRightColour & 0xFFFFFFu);
}

constexpr std::uint32_t kMarker = 0xFF00FF;  // in the framebuffer, a pixel no show has written since

void Mark(SDL_Surface* surface) { SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 0, 255)); }

// Which of the framebuffer's rows a show rewrote: those no longer marked.
std::vector<int> RewrittenRows(SDL_Surface* surface) {
  std::vector<int> rows;
  for (int y = 0; y < surface->h; ++y)
    if (At(surface, 100, y) != kMarker) rows.push_back(y);
  return rows;
}

std::vector<int> Span(int first, int end) {
  std::vector<int> rows;
  for (int y = first; y < end; ++y) rows.push_back(y);
  return rows;
}

// A frame writes only the bands of rows that changed since the last show (a
// few at most, the rest in the last); whatever the framebuffer last got
// another way (the linear filter, a window made anew) is written whole.
TEST_F(SurfacePresent, AFrameWritesOnlyTheRowsThatChanged) {
  struct Step {
    const char* name;
    std::vector<int> changed;  // the screen's rows that take a new colour
    bool bilinear;
    std::vector<int> rewritten;
  };
  const auto join = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Step steps[] = {
      {"the first show writes everything", {}, false, Span(0, 480)},
      {"nothing changed: nothing written", {}, false, {}},
      {"a band in the middle", Span(100, 110), false, Span(200, 220)},
      {"two bands, and nothing between them", join(Span(0, 2), Span(100, 110)), false,
       join(Span(0, 4), Span(200, 220))},
      {"the last row", {239}, false, Span(478, 480)},
      {"five rows apart: the last two in one band",
       {10, 20, 30, 40, 50},
       false,
       join(join(Span(20, 22), Span(40, 42)), join(Span(60, 62), Span(80, 102)))},
      {"the linear filter writes everything", {}, true, Span(0, 480)},
      {"sharp after it, nothing changed: everything", {}, false, Span(0, 480)},
      {"then a band alone again", {50}, false, Span(100, 102)},
  };
  std::vector<std::uint32_t> screen = TwoHalves();
  std::uint32_t colour = 0xFF000010u;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    colour += 0x10;
    for (const int y : step.changed)
      for (int x = 0; x < kWidth; ++x) screen[y * kWidth + x] = colour;
    Mark(surface);
    ASSERT_TRUE(surface_present::Show(window_, screen.data(), kWidth, kHeight, step.bilinear)) << SDL_GetError();
    EXPECT_EQ(RewrittenRows(surface), step.rewritten);
    // What was written is the screen's.
    if (!step.bilinear) {
      for (const int y : step.rewritten) ASSERT_EQ(At(surface, 100, y), screen[y / 2 * kWidth + 50] & 0xFFFFFFu) << y;
    }
  }
  // A window made anew (Forget) gets everything again.
  surface_present::Forget();
  Mark(surface);
  ASSERT_TRUE(surface_present::Show(window_, screen.data(), kWidth, kHeight, false)) << SDL_GetError();
  EXPECT_EQ(RewrittenRows(surface), Span(0, 480));
}

}  // namespace
