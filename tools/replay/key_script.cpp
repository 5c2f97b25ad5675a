/*
 * Turns a key script's text into a list of spans of held keys, answers which keys are held in a
 * given frame, and marks those keys in the game's keys array. ParseKeyScript builds the spans with
 * running end frames, KeysAt finds a frame's span by binary search over those end frames, and
 * PressKeys turns a key set back into key codes. The position of each entry in kKeyNames is its
 * bit number, and FindKey and PressKeys both depend on that same order.
 */
#include "tools/replay/key_script.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <sstream>

namespace replay {

// The order fixes the bits: up is bit 0 (0x1) and rshift is bit 8 (0x100), so the 16-bit KeySet
// has room for all nine.
const KeyName kKeyNames[9] = {
    {"up", 0xC8},    {"down", 0xD0}, {"left", 0xCB},   {"right", 0xCD},  {"z", 0x2C},
    {"space", 0x39}, {"esc", 0x01},  {"lshift", 0x2A}, {"rshift", 0x36},
};

namespace {

std::string KnownKeys() {
  std::string list;
  for (const KeyName& key : kKeyNames) {
    // Builds a space-separated list of key names for the unknown-key message.
    if (!list.empty()) list += ' ';
    list += key.name;
  }
  return list;
}

bool FindKey(const std::string& word, KeySet& bit) {
  for (std::size_t i = 0; i < std::size(kKeyNames); ++i) {
    if (word == kKeyNames[i].name) {
      // Index i becomes bit 1 << i, so "z" at index 4 gives 0x10.
      bit = static_cast<KeySet>(1u << i);
      return true;
    }
  }
  return false;
}

// Returns false so that a caller can write return Fail(...) in a single step.
bool Fail(ScriptError& error, int line, std::string message) {
  error.line = line;
  error.message = std::move(message);
  return false;
}

}  // namespace

bool ParseWholeNumber(const std::string& text, std::uint64_t max, std::uint64_t& value) {
  // No value of 21 digits or more fits in 64 bits, so longer text is rejected before the loop
  // runs.
  if (text.empty() || text.size() > 20) return false;
  std::uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // This checks result * 10 + digit <= max without overflowing. With max 255 and result 25, the
    // digit 5 passes because (250) / 10 = 25, but the digit 6 fails because (249) / 10 = 24.
    if (result > (max - digit) / 10) return false;
    result = result * 10 + digit;
  }
  value = result;
  return true;
}

KeySet KeyScript::KeysAt(int frame) const {
  // This finds the first span whose endFrame is greater than frame, which is the span that holds
  // it. With end frames 60 and 90, frame 59 falls in the first span, frame 60 in the second, and
  // frame 90 in neither.
  const auto span =
      std::upper_bound(spans.begin(), spans.end(), frame, [](int f, const KeySpan& s) { return f < s.endFrame; });
  // Frames past the last span, and negative frames, hold no keys.
  return span == spans.end() || frame < 0 ? 0 : span->keys;
}

bool ParseKeyScript(const std::string& text, KeyScript& script, ScriptError& error) {
  // The script is reset first, so nothing from a previous parse survives, even when this parse
  // fails.
  script = KeyScript{};
  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    // If there is no '#', find returns npos and the whole line is kept.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);  // splits at spaces, tabs and a Windows line end
    std::string first;
    // Blank lines and lines that are only a comment are skipped, but they are still counted in the
    // line numbers of later errors.
    if (!(words >> first)) continue;

    if (first == "seed") {
      std::string number, extra;
      std::uint64_t seed = 0;
      if (!(words >> number) || !ParseWholeNumber(number, UINT32_MAX, seed)) {
        return Fail(error, lineNumber, "seed needs a whole number from 0 to 4294967295");
      }
      if (words >> extra) return Fail(error, lineNumber, "unexpected \"" + extra + "\" after the seed");
      if (script.hasSeed) return Fail(error, lineNumber, "the seed is already set on an earlier line");
      script.hasSeed = true;
      script.seed = static_cast<std::uint32_t>(seed);
      continue;
    }

    std::uint64_t count = 0;
    // A count of zero is rejected, so every span lasts at least one frame.
    if (!ParseWholeNumber(first, INT_MAX, count) || count == 0) {
      return Fail(error, lineNumber, "\"" + first + "\" is not a frame count (a positive whole number) or \"seed\"");
    }
    // The total is held at INT_MAX - 1 or below. With 100 frames already parsed, the largest count
    // allowed is INT_MAX - 101.
    if (count > static_cast<std::uint64_t>(INT_MAX - 1 - script.totalFrames)) {
      return Fail(error, lineNumber, "the script is longer than " + std::to_string(INT_MAX - 1) + " frames");
    }
    KeySet keys = 0;
    std::string word;
    // The keys on a line are ORed together, so a repeated key changes nothing, and a line with no
    // keys holds nothing.
    while (words >> word) {
      KeySet bit = 0;
      if (!FindKey(word, bit)) {
        return Fail(error, lineNumber, "unknown key \"" + word + "\" (keys: " + KnownKeys() + ")");
      }
      keys |= bit;
    }
    // endFrame is the running total: spans of 60 and 30 frames end at 60 and 90.
    script.totalFrames += static_cast<int>(count);
    script.spans.push_back(KeySpan{script.totalFrames, keys});
  }
  // Text that is empty or holds only comments parses to no spans and zero frames.
  return true;
}

void PressKeys(KeySet keys, char keyArray[256]) {
  for (std::size_t i = 0; i < std::size(kKeyNames); ++i) {
    // This only sets entries to 1, so the caller has to clear the array before each frame.
    if (keys & (1u << i)) keyArray[kKeyNames[i].code] = 1;
  }
}

}  // namespace replay
