// The title's rules are Japanese, so the English read-mes are where most
// players learn the game: each one a player gets (README-windows.txt in the
// zip, the man page and the AppStream description in the .deb) names every
// key and pad button, the rules, and how to read the TIME line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

const std::string kSource = VARDOMINE_SOURCE_DIR;

// The file's words, each run of spaces and line ends made one space, since
// the three formats wrap their lines anywhere.
std::string ReadWords(const std::string& path) {
  std::ifstream in(kSource + "/" + path);
  EXPECT_TRUE(in.good()) << path;
  std::string words, word;
  while (in >> word) words += (words.empty() ? "" : " ") + word;
  return words;
}

const char* const kReadMes[] = {
    "packaging/windows/README-windows.txt",
    "packaging/linux/vardomine.6",
    "packaging/linux/vardomine.metainfo.xml",
};

// Each phrase some read-me might leave out, and what the player then misses.
const struct {
  const char* phrase;
  const char* why;
} kPhrases[] = {
    {"Up", "the key that looks up"},
    {"Left", "walking"},
    {"Right", "walking"},
    {"Z", "the jump"},
    {"Space", "the start"},
    {"Esc", "the way out"},
    {"Right Shift", "score attack"},
    {"Left Shift", "score attack from the start"},
    {"F11", "fullscreen"},
    {"Alt+Enter", "fullscreen"},
    {"d-pad", "the pad's arrows"},
    {"left stick", "the pad's arrows"},
    {"Start", "the pad's Space"},
    {"Back", "the pad's Esc"},
    {"shoulder", "the pad's Right Shift"},
    {"more of them the longer", "that walkers multiply as you gaze"},
    {"touch ends the game", "that a touch ends it"},
    {"Ninety seconds", "the goal"},
    {"score attack", "the other mode"},
    {"0 to 59", "that the TIME line counts frames"},
    {"1.12", "the TIME line's example"},
    {"twelve frames", "the TIME line's example"},
};

TEST(ReadMes, EachNamesEveryKeyThePadTheRulesAndTheTimeLine) {
  for (const char* readMe : kReadMes) {
    const std::string text = ReadWords(readMe);
    for (const auto& p : kPhrases)
      EXPECT_NE(text.find(p.phrase), std::string::npos) << readMe << " leaves out \"" << p.phrase << "\": " << p.why;
  }
}

}  // namespace
