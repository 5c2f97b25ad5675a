// The long soak: score-attack games one after another, a fresh game after
// each touch, played by a simple bot on the fake back end, with every rule of
// the player, the walkers, the frame and the TIME line checked after every
// frame. The frames are the game's own RunFrame on a state the soak owns.
//
// The frame budget comes from VARDOMINE_SOAK_FRAMES (play frames over all
// games; 200,000 when unset). The bot looks up at the moon while nothing is
// near, jumps over a walker that comes close or steps aside, and now and then
// strolls or jumps for no reason (see Bot). It plans on the game's own player
// and walker steps, on copies of the state. Each game has a seed of its own,
// for the walkers' speeds and the bot's whims alike, so a failure names the
// game and the frame that show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "game/game_state.h"
#include "platform/platform.h"
#include "platform/shared/debug_layer.h"
#include "platform/shared/random.h"
#include "tests/test_support.h"

namespace {

constexpr std::uint32_t kFirstSeed = 20240601;

// The keys the bot holds in the coming frame; the fake's keyboard reads them.
char g_botKeys[256];

struct Totals {
  std::int64_t playFrames = 0;
  int games = 0;
  int maxWalkers = 0;
  std::int32_t maxGaze = 0;
  int gamesPast11000 = 0;
  int gamesWithEightWalkers = 0;
};

bool IsWalkerSpeed(double speed) {
  if (speed == 1.0) return true;
  for (int k = 1; k <= 4; ++k) {
    if (speed == static_cast<double>(k) / 1.8) return true;
  }
  return false;
}

std::string TimeLine(std::int32_t gazeFrames) {
  return "TIME : " + std::to_string(gazeFrames / 60) + "." + std::to_string(gazeFrames % 60);
}

// Every rule that must hold after a play frame; "" when all do, else the first that does not.
std::string BrokenRule(const GameState& state, const GameState& before) {
  char text[160];
  const double steps = (state.playerX - 144.0) / 1.5;
  if (state.playerX < 0.0 || state.playerX > 288.0 || steps != std::floor(steps)) {
    std::snprintf(text, sizeof text, "playerX %.17g is not on the grid 144 + 1.5k within 0..288", state.playerX);
    return text;
  }
  if (state.playerY > 160.0) {
    std::snprintf(text, sizeof text, "playerY %.17g is below the ground at 160", state.playerY);
    return text;
  }
  if (state.walkerCount < 1 || state.walkerCount > 8)
    return "walkerCount " + std::to_string(state.walkerCount) + " is outside 1..8";
  for (int j = 0; j < kWalkerSlots; ++j) {
    if (!IsWalkerSpeed(state.walkers[j].speed)) {
      std::snprintf(text, sizeof text, "walker %d has speed %.17g, neither 1.0 nor one of the four", j,
                    state.walkers[j].speed);
      return text;
    }
  }
  if (state.walkerCount < before.walkerCount) {
    return "walkerCount shrank from " + std::to_string(before.walkerCount) + " to " + std::to_string(state.walkerCount);
  }
  if (state.gazeFrames < before.gazeFrames) {
    return "gazeFrames shrank from " + std::to_string(before.gazeFrames) + " to " + std::to_string(state.gazeFrames);
  }
  if (state.scene != Play && state.scene != GameOver)
    return "score attack left play for scene " + std::to_string(state.scene);
  // Play counts on from the frame before; the frame that ends it is the end screen's first.
  const std::uint32_t frames = state.scene == Play ? before.sceneFrames + 1 : 1;
  if (state.sceneFrames != frames) {
    return "sceneFrames is " + std::to_string(state.sceneFrames) + ", not " + std::to_string(frames);
  }
  // Every reading of the soak's clock ends the wait at once, one period on.
  if (state.frameStamp != before.frameStamp + kFramePeriodMicroseconds) {
    return "the frame stamp moved from " + std::to_string(before.frameStamp) + " to " +
           std::to_string(state.frameStamp);
  }
  // A frame that ends play shows no TIME line; every other play frame shows the count.
  const std::string expected = state.scene == Play ? TimeLine(state.gazeFrames) : "";
  if (debug_layer::Text() != expected) {
    return "the TIME line is \"" + std::string(debug_layer::Text()) + "\", not \"" + expected + "\"";
  }
  return "";
}

void Hold(char keys[256], int code) { keys[code] = 1; }

// What the bot believes will happen: the game's own player and walker steps
// on a copy of the state, with the keys it would hold and without drawing
// (the soak's pictures are none). Each copy carries the random generator as
// it stands in that copy's future, so a walker that wraps takes the very
// speed the game would give it; the bot puts the game's generator back
// before the frame runs (see Bot::Choose).
struct Model {
  GameState state;
  random_numbers::State random;

  explicit Model(const GameState& now) : state(now), random(random_numbers::Save()) {}

  double x() const { return state.playerX; }
  bool airborne() const { return state.airborne; }

  // One frame with these keys held (walk: -1 left, 0 none, +1 right), as RunPlay
  // steps it; false on a touch.
  bool Step(bool up, bool jump, int walk) {
    std::memset(state.keys, 0, sizeof state.keys);
    if (up) Hold(state.keys, kKeyUp);
    if (jump) Hold(state.keys, kKeyZ);
    if (walk != 0) Hold(state.keys, walk > 0 ? kKeyRight : kKeyLeft);
    random_numbers::Restore(random);
    StepPlayer(state);
    StepWalkers(state);
    random = random_numbers::Save();
    state.sceneFrames += 1;
    return !state.caught;
  }

  // Frames survived, up to frames: a jump walks its way in the air and then
  // stands; otherwise the player stands (or walks, when walk is not 0) throughout.
  int Survives(bool jump, int walk, int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      const bool walking = jump ? (frame == 0 || airborne()) : true;
      if (!Step(false, jump && frame == 0, walking ? walk : 0)) return frame;
    }
    return frames;
  }
};

constexpr int kJumpLookAhead = 64;   // a jump (51 frames) and a few frames standing after it
constexpr int kStandLookAhead = 40;  // gazing goes on while standing is safe this long
constexpr int kLongestWait = 40;     // the latest start of a jump the bot plans for
constexpr int kAfterLanding = 8;     // frames standing after a landing that must be safe
constexpr int kNextJumpWait = 16;    // the latest start of the jump after that one

// A way past the walkers: gaze (walk 0) or walk for some frames, then jump,
// walking the jump's way for its first airFrames frames in the air.
struct Plan {
  int waitFrames;
  int waitWalk;
  int jumpDirection;
  int airFrames;
};
constexpr int kAirFrames[] = {51, 24, 12};  // the whole jump, half of it, a quarter

// Puts the random generator back as it was when it goes.
struct RandomKept {
  random_numbers::State saved = random_numbers::Save();
  ~RandomKept() { random_numbers::Restore(saved); }
};

// The bot: gazes while standing is safe. When it is not, it plans a jump over
// the walkers, the earliest that is safe with the fewest steps aside, landing
// nearest the middle, and keeps to the plan while it stays safe. It walks
// back toward the middle from the edges, where walkers come in with little
// warning. Its whims (a stroll, a jump for joy) come from its own generator,
// seeded with the game.
class Bot {
 public:
  explicit Bot(std::uint32_t seed) : random_(seed) {}

  // Fills keys for the next play frame of state.
  void Choose(const GameState& state, char keys[256]) {
    std::memset(keys, 0, 256);
    if (state.airborne) {  // the jump keeps the way it was given, as long as it was given
      if (airFramesLeft_ > 0) {
        --airFramesLeft_;
        Walk(keys, airDirection_);
      }
      return;
    }
    // The plans draw walker speeds of their own; the game then draws its own again.
    const RandomKept kept;
    const Model now(state);
    if (!(planned_ && Safe(now, plan_, false))) {
      planned_ = false;
      if (StandingIsSafe(now)) {
        ChooseAtEase(state, now, keys);
        return;
      }
      wanderFrames_ = 0;
      planned_ = FindPlan(now, true, &plan_) || FindPlan(now, false, &plan_);
      if (!planned_) {
        LastResort(now, keys);
        return;
      }
    }
    if (plan_.waitFrames > 0) {
      --plan_.waitFrames;
      if (plan_.waitWalk == 0) {
        Hold(keys, kKeyUp);
      } else {
        Walk(keys, plan_.waitWalk);
      }
      return;
    }
    planned_ = false;
    Jump(keys, plan_.jumpDirection, plan_.airFrames);
  }

 private:
  // The plan survives its wait, its jump and a few frames after it, and (when
  // thenSafe) leaves the player where standing is safe or another jump is;
  // where it lands in *landing.
  static bool Safe(const Model& model, const Plan& plan, bool thenSafe, double* landing = nullptr) {
    Model trial = model;
    for (int frame = 0; frame < plan.waitFrames; ++frame) {
      if (!trial.Step(plan.waitWalk == 0, false, plan.waitWalk)) return false;
    }
    if (!JumpIsSafe(trial, plan.jumpDirection, plan.airFrames, &trial)) return false;
    if (landing != nullptr) *landing = trial.x();
    if (!thenSafe || StandingIsSafe(trial)) return true;
    // Back on the ground: a next jump after a short gaze must be open.
    Model next = trial;
    for (int wait = 0; wait <= kNextJumpWait; wait += 2) {
      for (int direction = -1; direction <= 1; ++direction) {
        if (JumpIsSafe(next, direction, kAirFrames[0], nullptr)) return true;
      }
      if (!next.Step(true, false, 0) || !next.Step(true, false, 0)) return false;
    }
    return false;
  }

  // The jump and the frames standing after it are safe; the state at its landing in *landed.
  static bool JumpIsSafe(const Model& model, int direction, int airFrames, Model* landed) {
    Model trial = model;
    if (!trial.Step(false, true, direction)) return false;
    for (int frame = 0; trial.airborne(); ++frame) {
      if (!trial.Step(false, false, frame < airFrames ? direction : 0)) return false;
    }
    if (landed != nullptr) *landed = trial;
    return trial.Survives(false, 0, kAfterLanding) == kAfterLanding;
  }

  // The earliest safe plan; of those that wait as long, gazing before walking,
  // and then the one that lands nearest the middle (ties at random). Plans
  // that leave a way on after the landing are looked for first.
  bool FindPlan(const Model& now, bool thenSafe, Plan* found) {
    int jumps[3] = {-1, 0, 1};
    std::shuffle(jumps, jumps + 3, random_);
    const int waits[3] = {0, 1, -1};
    for (int wait = 0; wait <= kLongestWait; ++wait) {
      for (int walk : waits) {
        if (wait == 0 && walk != 0) continue;
        bool any = false;
        double nearest = 1e9;
        for (int jump : jumps) {
          for (int air : kAirFrames) {
            if (jump == 0 && air != kAirFrames[0]) continue;
            const Plan plan{wait, walk, jump, air};
            double landing = 0.0;
            if (Safe(now, plan, thenSafe, &landing) && std::fabs(landing - 144.0) < nearest) {
              nearest = std::fabs(landing - 144.0);
              *found = plan;
              any = true;
            }
          }
        }
        if (any) return true;
      }
    }
    return false;
  }

  // Nothing is safe: whatever lasts longest.
  void LastResort(const Model& now, char keys[256]) {
    int bestFrames = -1;
    bool bestIsJump = false;
    int bestDirection = 0;
    for (int isJump = 0; isJump < 2; ++isJump) {
      for (int direction = -1; direction <= 1; ++direction) {
        Model trial = now;
        const int frames = trial.Survives(isJump != 0, direction, kJumpLookAhead);
        if (frames > bestFrames) {
          bestFrames = frames;
          bestIsJump = isJump != 0;
          bestDirection = direction;
        }
      }
    }
    if (bestIsJump) {
      Jump(keys, bestDirection, kAirFrames[0]);
    } else {
      Walk(keys, bestDirection);
    }
  }

  static void Walk(char keys[256], int direction) {
    if (direction != 0) Hold(keys, direction > 0 ? kKeyRight : kKeyLeft);
  }
  void Jump(char keys[256], int direction, int airFrames) {
    airDirection_ = direction;
    airFramesLeft_ = airFrames;
    Hold(keys, kKeyZ);
    Walk(keys, direction);
  }

  static bool StandingIsSafe(const Model& model) {
    Model trial = model;
    return trial.Survives(false, 0, kStandLookAhead) == kStandLookAhead;
  }

  // Standing is safe: gaze, mostly; walk home from an edge or stroll when
  // the walk is safe too; now and then jump for joy when the jump is safe.
  void ChooseAtEase(const GameState& state, const Model& now, char keys[256]) {
    if (state.playerX < 72.0 || state.playerX > 216.0) {
      wanderFrames_ = 0;
      homing_ = true;
    }
    if (homing_ && std::fabs(state.playerX - 144.0) <= 24.0) homing_ = false;
    const int walk = homing_ ? (state.playerX < 144.0 ? 1 : -1) : (wanderFrames_ > 0 ? wanderDirection_ : 0);
    if (walk != 0) {
      Model next = now;
      if (next.Step(false, false, walk) && StandingIsSafe(next)) {
        if (wanderFrames_ > 0) --wanderFrames_;
        Walk(keys, walk);
        return;
      }
    }
    const std::uint32_t whim = random_() % 400;
    if (whim == 0) {
      wanderFrames_ = 10 + static_cast<int>(random_() % 40);
      wanderDirection_ = random_() % 2 == 0 ? 1 : -1;
    } else if (whim == 1) {
      const int direction = static_cast<int>(random_() % 3) - 1;
      if (Safe(now, Plan{0, 0, direction, kAirFrames[0]}, true)) {
        Jump(keys, direction, kAirFrames[0]);
        return;
      }
    }
    Hold(keys, kKeyUp);
  }

  std::mt19937 random_;
  int airDirection_ = 0;
  int airFramesLeft_ = 0;
  int wanderFrames_ = 0;
  int wanderDirection_ = 1;
  bool homing_ = false;
  bool planned_ = false;
  Plan plan_{0, 0, 0, 0};
};

// Plays score-attack games until the budget of play frames is spent; the first
// broken rule is reported with its game, seed and frame, and ends the soak.
Totals Soak(std::int64_t budget) {
  Totals totals;
  fake::Reset();
  fake::SetRecording(false);
  fake::SetKeys([](int, char keys[256]) { std::memcpy(keys, g_botKeys, 256); });
  // Each reading is the frames presented times the period, so every pacing
  // wait ends at its first reading; the window never closes.
  fake::SetClock([] { return static_cast<std::int64_t>(fake::FramesPresented()) * kFramePeriodMicroseconds; });
  fake::CloseAfterFrames(std::numeric_limits<int>::max());
  SetScreenMode(320, 240, 32, 60);
  InitLibrary();
  while (totals.playFrames < budget) {
    const std::uint32_t seed = kFirstSeed + static_cast<std::uint32_t>(totals.games);
    random_numbers::Seed(seed);
    Bot bot(seed);
    GameState state;  // pictures stay -1: drawing does nothing, which keeps the soak fast

    // The title: Right Shift for score attack and Space together.
    std::memset(g_botKeys, 0, sizeof g_botKeys);
    Hold(g_botKeys, kKeyRightShift);
    Hold(g_botKeys, kKeySpace);
    const bool running = RunFrame(state);
    if (!running || state.scene != Play || state.scoreAttack != 1) {
      ADD_FAILURE() << "game " << totals.games << " (seed " << seed << "): the title did not start score attack";
      return totals;
    }

    std::int64_t frame = 0;
    while (state.scene == Play && totals.playFrames < budget) {
      const random_numbers::State random = random_numbers::Save();
      bot.Choose(state, g_botKeys);
      const bool planningKeptRandom = random_numbers::Save() == random;
      const GameState before = state;
      const bool running = RunFrame(state);
      ++frame;
      ++totals.playFrames;
      const std::string broken = !planningKeptRandom ? "the bot's planning moved the game's random generator"
                                 : !running          ? "the frame asked to quit with no Esc held and no quit sent"
                                                     : BrokenRule(state, before);
      if (!broken.empty()) {
        ADD_FAILURE() << "game " << totals.games << " (seed " << seed << "), play frame " << frame << ": " << broken;
        return totals;
      }
      totals.maxWalkers = std::max(totals.maxWalkers, static_cast<int>(state.walkerCount));
    }
    if (state.scene == GameOver) {
      // The end screen of score attack keeps the final count up.
      std::memset(g_botKeys, 0, sizeof g_botKeys);
      if (!RunFrame(state)) {
        ADD_FAILURE() << "game " << totals.games << " (seed " << seed << "): the game-over frame asked to quit";
        return totals;
      }
      if (debug_layer::Text() != TimeLine(state.gazeFrames)) {
        ADD_FAILURE() << "game " << totals.games << " (seed " << seed << "): the game-over TIME line is \""
                      << debug_layer::Text() << "\" for " << state.gazeFrames << " gaze frames";
        return totals;
      }
    }
    ++totals.games;
    totals.maxGaze = std::max(totals.maxGaze, state.gazeFrames);
    if (state.gazeFrames > 11000) ++totals.gamesPast11000;
    if (state.walkerCount == 8) ++totals.gamesWithEightWalkers;
  }
  return totals;
}

std::int64_t FrameBudget() {
  const char* text = std::getenv("VARDOMINE_SOAK_FRAMES");
  if (text == nullptr || *text == '\0') return 200000;
  return std::strtoll(text, nullptr, 10);
}

TEST(Soak, ScoreAttackGamesKeepEveryRuleEveryFrame) {
  const std::int64_t budget = FrameBudget();
  const auto start = std::chrono::steady_clock::now();
  const Totals totals = Soak(budget);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "soak: %lld play frames in %.1f s, %d games, at most %d walkers, at most %d gaze frames, "
      "%d games past 11000 gaze frames, %d with 8 walkers\n",
      static_cast<long long>(totals.playFrames), seconds, totals.games, totals.maxWalkers, totals.maxGaze,
      totals.gamesPast11000, totals.gamesWithEightWalkers);
  EXPECT_EQ(totals.playFrames, budget);
  // The long soak must have pushed the game to its far end, or it proved little there.
  if (budget >= 10000000) {
    EXPECT_GT(totals.gamesPast11000, 0);
    EXPECT_EQ(totals.maxWalkers, 8);
  }
}

}  // namespace
