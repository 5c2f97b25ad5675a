// The walkers: even slots walk right, odd slots walk left, all on the ground
// line. Their number grows with the time spent looking up at the moon.
#include "game/game_state.h"
#include "platform/platform.h"

namespace {

// A walker wraps only beyond these: one exactly at -60 or 332 stays.
constexpr double kWrapLeftBeyond = -60.0;
constexpr double kWrapRightBeyond = 332.0;
constexpr double kEnterFromRight = 320.0;
constexpr double kEnterFromLeft = -32.0;

// Closer than 20 pixels between the sprites' top-left corners is a touch.
constexpr double kTouchDistanceSquared = 400.0;

struct Growth {
  std::int32_t gazeAbove;
  std::int32_t countBelow;
  std::int32_t countBecomes;
};
constexpr Growth kGrowth[] = {
    {300, 2, 2}, {1000, 3, 3}, {3000, 4, 4}, {5000, 5, 5}, {7000, 6, 6}, {9000, 7, 7}, {11000, 8, 8},
};

// One of 4/1.8, 3/1.8, 2/1.8 or 1/1.8 pixels per frame, each as likely.
double NewSpeed() { return static_cast<double>(RandomUpTo(3) + 1) / 1.8; }

void GrowCrowd(GameState& state) {
  for (const Growth& row : kGrowth) {
    if (state.gazeFrames > row.gazeAbove && state.walkerCount < row.countBelow) {
      state.walkerCount = row.countBecomes;
      return;
    }
  }
}

}  // namespace

void StepWalkers(GameState& state) {
  const int cellLeft = WalkCellLeft(state.sceneFrames);
  const double heightSquared = (state.playerY - kGroundY) * (state.playerY - kGroundY);

  // The bound is read anew every pass: a slot that becomes active in this
  // frame is moved, drawn and tested later in the same frame.
  for (int slot = 0; slot < state.walkerCount; ++slot) {
    Walker& walker = state.walkers[slot];
    const bool goesLeft = (slot % 2) == 1;
    walker.x += goesLeft ? -walker.speed : walker.speed;

    if (walker.x < kWrapLeftBeyond) {
      walker.x = kEnterFromRight;
      walker.speed = NewSpeed();
    } else if (walker.x > kWrapRightBeyond) {
      walker.x = kEnterFromLeft;
      walker.speed = NewSpeed();
    }

    DrawImageRect(static_cast<int>(walker.x), static_cast<int>(kGroundY), cellLeft, 0, kCellWidth, kCellHeight,
                  state.walkerImage, 1, goesLeft ? 1 : 0);

    GrowCrowd(state);

    const double dx = state.playerX - walker.x;
    if (dx * dx + heightSquared < kTouchDistanceSquared) {
      state.caught = true;
    }
  }
}
