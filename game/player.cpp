// The player: walk, jump, or stand and look up at the moon. Looking up on the
// ground takes the whole frame, so while Up is held nothing else happens.
#include "game/game_state.h"
#include "platform/platform.h"

namespace {

constexpr double kWalkSpeed = 1.5;
constexpr double kRightBound = 288.0;  // 320 - 32: the sprite stays on screen
constexpr double kLeftBound = 0.0;
constexpr double kJumpSpeed = -5.0;
constexpr double kGravity = 0.2;

constexpr int kStandCellLeft = 0, kStandCellTop = 48;
constexpr int kLookUpCellLeft = 32, kLookUpCellTop = 48;
constexpr int kAirCellLeft = 32, kAirCellTop = 0;

bool Held(const GameState& state, int key) { return state.keys[key] == 1; }

}  // namespace

void StepPlayer(GameState& state) {
  int cellLeft = kStandCellLeft;
  int cellTop = kStandCellTop;

  if (Held(state, kKeyUp) && !state.airborne) {
    state.gazeFrames += 1;
    cellLeft = kLookUpCellLeft;
    cellTop = kLookUpCellTop;
  } else {
    // Right goes first, so at the right bound, where Right cannot move, Left is tried.
    if (Held(state, kKeyRight) && state.playerX < kRightBound) {
      state.playerX += kWalkSpeed;
      state.facingLeft = false;
      cellLeft = WalkCellLeft(state.sceneFrames);
      cellTop = 0;
    } else if (Held(state, kKeyLeft) && state.playerX > kLeftBound) {
      state.playerX -= kWalkSpeed;
      state.facingLeft = true;
      cellLeft = WalkCellLeft(state.sceneFrames);
      cellTop = 0;
    }

    if (state.airborne) {
      // Move by the speed as it stood before this frame, then fall faster.
      state.playerY += state.playerVY;
      state.playerVY += kGravity;
      cellLeft = kAirCellLeft;
      cellTop = kAirCellTop;
      if (state.playerY >= kGroundY) {
        state.playerY = kGroundY;
        state.playerVY = 0.0;
        state.airborne = false;
      }
    } else if (Held(state, kKeyZ)) {
      // The jump shows from the next frame; this one keeps its walking or standing cell.
      state.airborne = true;
      state.playerVY = kJumpSpeed;
    }
  }

  DrawImageRect(static_cast<int>(state.playerX), static_cast<int>(state.playerY), cellLeft, cellTop, kCellWidth,
                kCellHeight, state.playerImage, 1, state.facingLeft ? 1 : 0);
}
