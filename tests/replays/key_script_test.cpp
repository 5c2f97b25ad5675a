// The replay runner's key scripts: what a good script means, and one clear
// error with its line for every kind of bad one.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tools/replay/key_script.h"

namespace {

using replay::KeyScript;
using replay::ParseKeyScript;
using replay::ScriptError;

// Tests ParseKeyScript, which turns lines such as "3 up z" into stretches of frames with held keys
// and an optional seed, and KeysAt with PressKeys, which give a frame's keys back as slots of a
// 256-entry array. A good parse is read back through HeldIn; a bad one through the ScriptError it
// fills, with a line number and a message.
constexpr int kUp = 0xC8, kDown = 0xD0, kLeft = 0xCB, kRight = 0xCD, kZ = 0x2C, kSpace = 0x39, kEsc = 0x01,
              kLeftShift = 0x2A, kRightShift = 0x36;

// The names of the keys a frame holds, or "stray entries" when the keys array
// has anything else set.
std::string HeldIn(const KeyScript& script, int frame) {
  // Zeroed first, so only the slots that PressKeys writes are counted below.
  char keys[256] = {};
  replay::PressKeys(script.KeysAt(frame), keys);
  const std::pair<int, const char*> names[] = {
      {kUp, "up"},       {kDown, "down"}, {kLeft, "left"},        {kRight, "right"},      {kZ, "z"},
      {kSpace, "space"}, {kEsc, "esc"},   {kLeftShift, "lshift"}, {kRightShift, "rshift"}};
  std::string held;
  int named = 0;
  for (const auto& [code, name] : names) {
    // Only the value 1 counts as held. A named slot holding any other nonzero value is still
    // counted as set below, so the result is "stray entries".
    if (keys[code] != 1) continue;
    held += (held.empty() ? "" : " ") + std::string(name);
    ++named;
  }
  int set = 0;
  for (char k : keys) set += k != 0;
  return set == named ? held : "stray entries";
}

TEST(KeyScript, StretchesOfFramesHoldTheirKeysAndNothingAfterTheEnd) {
  KeyScript script;
  ScriptError error;
  // Traced: 2 frames of space (frames 0 and 1), the blank line skipped, 1 empty frame (2), 3
  // frames of every named key (3 to 5) despite the \r\n, then 1 frame of right (6) with tabs as
  // separators and a repeated key accepted: 7 in all.
  ASSERT_TRUE(
      ParseKeyScript("# a comment line\n"
                     "2 space        # start\n"
                     "\n"
                     "1\n"
                     "3 up z left right down esc lshift rshift\r\n"
                     "\t1\tright\tright\n",
                     script, error))
      << error.line << ": " << error.message;
  EXPECT_EQ(script.totalFrames, 7);
  EXPECT_FALSE(script.hasSeed);
  const std::pair<int, std::string> cases[] = {
      {0, "space"},
      {1, "space"},
      {2, ""},
      {3, "up down left right z esc lshift rshift"},
      {5, "up down left right z esc lshift rshift"},
      {6, "right"},
      {7, ""},
      {100000, ""},
  };
  for (const auto& [frame, held] : cases) EXPECT_EQ(HeldIn(script, frame), held) << "frame " << frame;
}

TEST(KeyScript, ASeedLineSetsTheSeedAnywhereInTheScript) {
  KeyScript script;
  ScriptError error;
  // The seed line adds no frames, so 5 + 5 gives 10.
  ASSERT_TRUE(ParseKeyScript("5 up\nseed 4294967295 # the largest\n5\n", script, error)) << error.message;
  EXPECT_TRUE(script.hasSeed);
  EXPECT_EQ(script.seed, 4294967295u);
  EXPECT_EQ(script.totalFrames, 10);
}

TEST(KeyScript, AnEmptyScriptHasNoFrames) {
  KeyScript script;
  ScriptError error;
  ASSERT_TRUE(ParseKeyScript("# nothing\n\n   \n", script, error));
  EXPECT_EQ(script.totalFrames, 0);
  EXPECT_EQ(HeldIn(script, 0), "");
}

TEST(KeyScript, EveryBadLineIsNamedWithItsNumberAndWhatIsWrong) {
  struct Case {
    const char* text;
    int line;
    const char* messagePart;
  };
  const Case cases[] = {
      {"1 up\n2 jump\n", 2, "unknown key \"jump\""},
      {"3 Up\n", 1, "unknown key \"Up\""},
      {"1\n\n0 up\n", 3, "\"0\" is not a frame count"},
      {"-4 up\n", 1, "\"-4\" is not a frame count"},
      {"+4 up\n", 1, "\"+4\" is not a frame count"},
      {"1.5 up\n", 1, "\"1.5\" is not a frame count"},
      {"1e3\n", 1, "\"1e3\" is not a frame count"},
      {"up 10\n", 1, "\"up\" is not a frame count"},
      {"99999999999999999999999 up\n", 1, "is not a frame count"},
      {"2147483646\n1\n", 2, "longer than"},
      {"seed\n", 1, "seed needs a whole number"},
      {"seed -1\n", 1, "seed needs a whole number"},
      {"seed 4294967296\n", 1, "seed needs a whole number"},
      {"seed 5 6\n", 1, "unexpected \"6\" after the seed"},
      {"seed 5\n1\nseed 6\n", 3, "already set"},
      {"1 up#comment\n2 up,down\n", 2, "unknown key \"up,down\""},
  };
  for (const Case& c : cases) {
    KeyScript script;
    ScriptError error;
    EXPECT_FALSE(ParseKeyScript(c.text, script, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_NE(error.message.find(c.messagePart), std::string::npos) << c.text << " gave: " << error.message;
  }
}

TEST(KeyScript, TheLongestScriptStillFits) {
  KeyScript script;
  ScriptError error;
  // 2147483645 empty frames plus one frame of up give 2147483646 in all, the largest total
  // accepted. One more, as in the 2147483646 + 1 case above, is rejected.
  ASSERT_TRUE(ParseKeyScript("2147483645\n1 up\n", script, error)) << error.message;
  EXPECT_EQ(script.totalFrames, 2147483646);
  EXPECT_EQ(HeldIn(script, 2147483645), "up");
  EXPECT_EQ(HeldIn(script, 2147483644), "");
}

}  // namespace
