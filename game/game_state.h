// The one record of the whole game. The entry function owns the only instance;
// the scene, player and walker steps take it by reference.
#pragma once

#include <cstdint>

enum Scene : std::int32_t { Title = 0, Play = 1, Clear = 2, GameOver = 3 };

struct Walker {
  double x;      // left edge of the sprite
  double speed;  // pixels per frame, always positive; even slots walk right, odd slots left
};

constexpr int kWalkerSlots = 8;

struct GameState {
  Scene scene = Title;
  std::uint32_t sceneFrames = 0;  // frames presented since the scene began
  std::int32_t scoreAttack = 0;   // 1: play lasts until the first touch
  std::int32_t gazeFrames = 0;    // frames spent looking up at the moon

  double playerX = 144.0;
  double playerY = 160.0;
  double playerVY = 0.0;
  bool airborne = false;
  bool facingLeft = false;

  Walker walkers[kWalkerSlots] = {{-32.0, 1.0}, {-32.0, 1.0}, {-32.0, 1.0}, {-32.0, 1.0},
                                  {-32.0, 1.0}, {-32.0, 1.0}, {-32.0, 1.0}, {-32.0, 1.0}};
  std::int32_t walkerCount = 1;
  bool caught = false;

  int backImage = -1;
  int playerImage = -1;
  int walkerImage = -1;

  std::int64_t frameStamp = 0;  // clock reading taken after the previous frame's wait
  char keys[256] = {};          // this frame's keys, by DirectInput key code
};

// DirectInput key codes the game reads.
constexpr int kKeyEscape = 0x01;
constexpr int kKeyLeftShift = 0x2A;
constexpr int kKeyZ = 0x2C;
constexpr int kKeyRightShift = 0x36;
constexpr int kKeySpace = 0x39;
constexpr int kKeyUp = 0xC8;
constexpr int kKeyLeft = 0xCB;
constexpr int kKeyRight = 0xCD;

// The ground line: a sprite standing on it has its top edge here.
constexpr double kGroundY = 160.0;

// Sprite sheets are cut into cells of this size.
constexpr int kCellWidth = 32;
constexpr int kCellHeight = 48;

// The walking animation's cell left: 8 frames a cell, 4 cells a cycle.
inline int WalkCellLeft(std::uint32_t sceneFrames) { return kCellWidth * static_cast<int>((sceneFrames / 8) % 4); }

// The frame period: a frame never ends before this many microseconds after the
// previous frame's stamp (16,666, not 16,667).
constexpr std::int64_t kFramePeriodMicroseconds = 16666;

// One frame of each step; RunFrame calls RunScene, which calls the others in play.
void RunScene(GameState& state);
void StepPlayer(GameState& state);
void StepWalkers(GameState& state);

// The program in its phases. GameMain is StartGame, the exit test, RunFrame
// while it says go on, and EndGame; tools and tests drive the same pieces on a
// GameState of their own.
// Library settings and start, sound, pictures, a fresh state; -1 when the library cannot start.
int StartGame(GameState& state);
bool KeepRunning();               // the exit test: Esc is not held and no quit came (asks both, Esc first)
bool RunFrame(GameState& state);  // one frame: clear, keys, scene, present, count, pace; then the exit test
// For a back end whose host calls it on every display frame (a browser) and
// decides itself which display frame takes a game frame: one frame with no
// wait, then the exit test. False once the game is to end.
bool RunHostedFrame(GameState& state);
void EndGame();  // ends the music and closes the library
int GameMain();  // the whole run; returns the exit code (0, or -1 when the library cannot start)
