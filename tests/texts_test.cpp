// The texts in the source are escaped bytes; they must be exactly the code page
// 932 spelling of what a player reads.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "game/texts.h"

namespace {

// Converts readable UTF-8 to the code page 932 bytes that the game's escaped strings must equal.
std::string ToCp932(const std::string& utf8) {
  iconv_t converter = iconv_open("CP932", "UTF-8");
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
  std::string input = utf8;
  // Ample room: Japanese characters take three bytes in UTF-8 and two in CP932, and ASCII takes
  // one in each.
  std::string output(input.size() * 2 + 4, '\0');
  char* in = input.data();
  char* out = output.data();
  std::size_t inLeft = input.size();
  std::size_t outLeft = output.size();
  // EXPECT rather than ASSERT, since a fatal assertion cannot return from a helper that returns a
  // string; a failed conversion still names the text.
  EXPECT_NE(iconv(converter, &in, &inLeft, &out, &outLeft), static_cast<std::size_t>(-1)) << utf8;
  iconv_close(converter);
  // outLeft is the unused tail: "THE END" fills 7 of 18 bytes, leaves 11, and 7 remain.
  output.resize(output.size() - outLeft);
  return output;
}

struct TextCase {
  const char* text;
  const char* utf8;
};

TEST(Texts, AreTheCodePage932BytesOfWhatThePlayerReads) {
  const TextCase cases[] = {
      {kTitleName, "- VARDOMINE -"},
      {kTitleJump, "Zキーでジャンプ"},
      {kTitleLookUp, "地上で上キーで月を見上げる"},
      {kTitleLookUpOnly, "見上げ中は他の操作は無効"},
      {kTitleGoal, "合計90秒月を見ればクリア"},
      {kTitleScoreAttack, "SCORE ATTACK : 死ぬまで続きます"},
      {kTitlePressSpace, "Press Space Key"},
      {kClearTheEnd, "THE END"},
      {kClearCongratulations, "Congratulations!"},
      {kPressEscToExit, "Press ESC to Exit"},
      {kGameOver, "GAME OVER"},
      {kTimeFormat, "TIME : %d.%d"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(std::string(c.text), ToCp932(c.utf8)) << c.utf8;
}

}  // namespace
