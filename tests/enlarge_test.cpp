// The screen enlarged into a window's pixels: whole factors, centred, cut to a
// small target, red and blue swapped for the browser's canvas, and the border
// left alone but for ClearBorder.
#include "platform/shared/enlarge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Every target pixel starts as this before a call; its top byte is not 0xFF, so no pixel Enlarge
// copies or swaps, both opaque, can equal it, and a pixel still holding it was never written.
constexpr std::uint32_t kUntouched = 0x12345678u;
constexpr std::uint32_t kBorder = 0xFF000000u;

// A screen whose every pixel names its own column and row.
std::vector<std::uint32_t> NumberedScreen(int width, int height) {
  // Column in the low 12 bits, row above it, alpha forced opaque: pixel (5, 3) is 0xFF003005, so
  // every pixel of a screen under 4096 wide is distinct and a copy from the wrong place shows.
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(y << 12 | x));
  return pixels;
}

// A target with a few spare pixels at the end of each row, as a window's pitch may have.
struct Target {
  std::vector<std::uint32_t> rows;
  enlarge::Pixels pixels;
  // Each row holds width + 3 pixels and the pitch says so, so the three spare pixels at its end
  // must still be kUntouched after any call.
  Target(int width, int height) : rows(static_cast<std::size_t>((width + 3) * height), kUntouched) {
    pixels = enlarge::Pixels{rows.data(), width, height, width + 3};
  }
  std::uint32_t At(int x, int y) const { return rows[static_cast<std::size_t>(y * pixels.pitch + x)]; }
};

// The screen's 0xAARRGGBB as a canvas keeps it, 0xAABBGGRR.
std::uint32_t Swapped(std::uint32_t pixel) {
  // Moves bits 0-7 up to 16-23 and bits 16-23 down, keeps green and sets alpha: 0xFF003005 becomes
  // 0xFF053000.
  return 0xFF000000u | (pixel & 0xFFu) << 16 | (pixel & 0xFF00u) | (pixel >> 16 & 0xFFu);
}

struct EnlargeCase {
  const char* name;
  int targetWidth;
  int targetHeight;
  enlarge::Place place;
  enlarge::Order order = enlarge::Order::AsScreen;
};

TEST(Enlarge, EveryTargetPixelShowsTheScreenPixelItsPlaceNames) {
  constexpr int kWidth = 320;
  constexpr int kHeight = 240;
  // In each case the factor is the smaller whole ratio of target to screen, at least 1, and the
  // spare is halved: 1100 by 640 gives min(3, 2) = 2, leaving 460 and 160, so 230 and 80; 641 by
  // 481 leaves one spare each, which halves to 0; 200 by 100 gives factor 1 and offsets -60 and
  // -70, cutting every side.
  const EnlargeCase cases[] = {
      {"TheWindowAtTwice", 640, 480, {2, 0, 0}},
      {"AWideWindowCentresIt", 1100, 640, {2, 230, 80}},
      {"FullscreenOnATallerDisplay", 1920, 1200, {5, 160, 0}},
      {"AnOddSpareGoesRight", 641, 481, {2, 0, 0}},
      {"ASmallerTargetCutsItCentred", 200, 100, {1, -60, -70}},
      {"TheBrowsersCanvasSwapsRedAndBlue", 320, 240, {1, 0, 0}, enlarge::Order::RedBlueSwapped},
      {"SwappedAtTwice", 640, 480, {2, 0, 0}, enlarge::Order::RedBlueSwapped},
      {"SwappedCentred", 1100, 640, {2, 230, 80}, enlarge::Order::RedBlueSwapped},
  };
  const std::vector<std::uint32_t> screen = NumberedScreen(kWidth, kHeight);
  for (const EnlargeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const enlarge::Place place = enlarge::PlaceIn(kWidth, kHeight, c.targetWidth, c.targetHeight);
    EXPECT_EQ(place.factor, c.place.factor);
    EXPECT_EQ(place.x, c.place.x);
    EXPECT_EQ(place.y, c.place.y);
    Target target(c.targetWidth, c.targetHeight);
    // Enlarge is given no Place, so it must settle on the same one PlaceIn returned above for its
    // pixels to match what follows.
    enlarge::Enlarge(screen.data(), kWidth, kHeight, target.pixels, c.order);
    int wrong = 0;
    for (int y = 0; y < c.targetHeight; ++y) {
      for (int x = 0; x < c.targetWidth + 3; ++x) {
        // Integer division truncates toward zero, so x = 229 with place.x 230 and factor 2 would
        // give (-1) / 2 = 0 and name column 0; taking 1 more off makes it -1, outside the screen.
        const int screenX = (x - place.x) / place.factor - (x < place.x ? 1 : 0);
        const int screenY = (y - place.y) / place.factor - (y < place.y ? 1 : 0);
        // Only pixels inside the window's width, not the pitch's spare ones, and mapping into the
        // screen are covered; all others must keep kUntouched.
        const bool covered = x < c.targetWidth && screenX >= 0 && screenX < kWidth && screenY >= 0 && screenY < kHeight;
        std::uint32_t expected = kUntouched;
        if (covered) {
          expected = screen[static_cast<std::size_t>(screenY * kWidth + screenX)];
          if (c.order == enlarge::Order::RedBlueSwapped) expected = Swapped(expected);
        }
        // Every wrong pixel is counted but only the first three are reported, so one broken case
        // does not flood the output.
        if (target.At(x, y) != expected && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// At twice, the usual case goes four pixels at a time: a width that is no
// multiple of four still shows its last pixels, in either order.
TEST(Enlarge, AtTwiceEveryColumnShowsForAnyWidth) {
  constexpr int kHeight = 3;
  for (const enlarge::Order order : {enlarge::Order::AsScreen, enlarge::Order::RedBlueSwapped}) {
    // Widths 1 to 8 give each remainder of four twice and 317 a full-size odd width, so every
    // length of tail after the last group of four is tried.
    for (const int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 317}) {
      SCOPED_TRACE(testing::Message() << "width " << width << (order == enlarge::Order::AsScreen ? "" : ", swapped"));
      const std::vector<std::uint32_t> screen = NumberedScreen(width, kHeight);
      // A target exactly twice the screen leaves no spare, so target pixel (x, y) shows screen
      // pixel (x / 2, y / 2).
      Target target(width * 2, kHeight * 2);
      enlarge::Enlarge(screen.data(), width, kHeight, target.pixels, order);
      int wrong = 0;
      for (int y = 0; y < kHeight * 2; ++y) {
        for (int x = 0; x < width * 2 + 3; ++x) {
          std::uint32_t expected = kUntouched;
          if (x < width * 2) {
            expected = screen[static_cast<std::size_t>(y / 2 * width + x / 2)];
            if (order == enlarge::Order::RedBlueSwapped) expected = Swapped(expected);
          }
          if (target.At(x, y) != expected && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << "," << y;
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// A band of the screen's rows: EnlargeRows writes exactly the area RowsArea
// names, and leaves the rest of the target as it was.
TEST(Enlarge, ABandOfRowsWritesOnlyItsArea) {
  constexpr int kWidth = 320;
  constexpr int kHeight = 240;
  struct BandCase {
    const char* name;
    int targetWidth;
    int targetHeight;
    int firstRow;
    int endRow;
    enlarge::Area area;
  };
  // Rows land at twice their index plus the place's y, then are cut to the target: rows 235 to 300
  // keep 235 to 239, giving y 470 and height 10; at place y -70, rows 60 to 80 land on -10 to 10
  // and keep 0 to 10; rows 0 to 30 land wholly above, so the area is all zero.
  const BandCase cases[] = {
      {"ABandAtTwice", 640, 480, 10, 20, {0, 20, 640, 20}},
      {"TheWholeScreenCentred", 1100, 640, 0, 240, {230, 80, 640, 480}},
      {"TheLastRowsPastTheEndCut", 640, 480, 235, 300, {0, 470, 640, 10}},
      {"ASmallerTargetCutsTheBand", 200, 100, 60, 80, {0, 0, 200, 10}},
      {"ABandAboveASmallerTargetIsNothing", 200, 100, 0, 30, {0, 0, 0, 0}},
      {"NoRowsIsNothing", 640, 480, 12, 12, {0, 0, 0, 0}},
  };
  const std::vector<std::uint32_t> screen = NumberedScreen(kWidth, kHeight);
  for (const BandCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the target's width and height are filled in here; the data pointer is null and the
    // pitch 0.
    const enlarge::Area area =
        enlarge::RowsArea(kWidth, kHeight, {nullptr, c.targetWidth, c.targetHeight, 0}, c.firstRow, c.endRow);
    EXPECT_EQ(area.x, c.area.x);
    EXPECT_EQ(area.y, c.area.y);
    EXPECT_EQ(area.width, c.area.width);
    EXPECT_EQ(area.height, c.area.height);
    Target target(c.targetWidth, c.targetHeight);
    enlarge::EnlargeRows(screen.data(), kWidth, kHeight, target.pixels, enlarge::Order::AsScreen, c.firstRow, c.endRow);
    const enlarge::Place place = enlarge::PlaceIn(kWidth, kHeight, c.targetWidth, c.targetHeight);
    int wrong = 0;
    for (int y = 0; y < c.targetHeight; ++y) {
      for (int x = 0; x < c.targetWidth + 3; ++x) {
        const bool inside =
            x >= c.area.x && x < c.area.x + c.area.width && y >= c.area.y && y < c.area.y + c.area.height;
        // Inside the area every pixel lies at or past the place, so plain division finds its
        // screen pixel without the correction used in the first test.
        const std::uint32_t expected =
            inside
                ? screen[static_cast<std::size_t>((y - place.y) / place.factor * kWidth + (x - place.x) / place.factor)]
                : kUntouched;
        if (target.At(x, y) != expected && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Enlarge, ClearBorderPaintsAllButTheScreensArea) {
  Target target(1100, 640);
  // ClearBorder gets the screen's size but no screen pixels, and must leave exactly the area
  // PlaceIn finds.
  enlarge::ClearBorder(320, 240, target.pixels, kBorder);
  const enlarge::Place place = enlarge::PlaceIn(320, 240, 1100, 640);
  for (int y = 0; y < 640; ++y) {
    for (int x = 0; x < 1100 + 3; ++x) {
      // The pitch's spare pixels past x 1100 are not the window's.
      const bool inside = x >= 1100 || (x >= place.x && x < place.x + 640 && y >= place.y && y < place.y + 480);
      // ASSERT stops at the first wrong pixel instead of reporting a whole window of them.
      ASSERT_EQ(target.At(x, y), inside ? kUntouched : kBorder) << x << "," << y;
    }
  }
}

}  // namespace
