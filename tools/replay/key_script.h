// Key scripts for the replay runner: plain text, one line per stretch of frames.
//
//   # anything after a hash is a comment
//   seed 7            # optional: what RandomUpTo is seeded with
//   60                # 60 frames with nothing held
//   30 right z        # 30 frames holding Right and Z
//
// Keys: up down left right z space esc lshift rshift.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace replay {

// One bit per key the scripts know, in the order of kKeyNames.
using KeySet = std::uint16_t;

struct KeyName {
  const char* name;
  int code;  // DirectInput key code, as the game's keys array numbers them
};
extern const KeyName kKeyNames[9];

struct KeySpan {
  int endFrame;  // one past the span's last frame, counted from the start of the script
  KeySet keys;
};

struct KeyScript {
  std::vector<KeySpan> spans;  // in order, each at least one frame long
  bool hasSeed = false;
  std::uint32_t seed = 0;
  int totalFrames = 0;  // the sum of the spans, kept below INT_MAX

  // The keys held in a 0-based frame; nothing beyond the end of the script.
  KeySet KeysAt(int frame) const;
};

struct ScriptError {
  int line = 0;  // 1-based; 0 when the fault is not on one line
  std::string message;
};

// Parses the whole text; false with the first fault in error.
bool ParseKeyScript(const std::string& text, KeyScript& script, ScriptError& error);

// A whole decimal number, digits only, within 0..max.
bool ParseWholeNumber(const std::string& text, std::uint64_t max, std::uint64_t& value);

// Sets the keys array entries of a key set to 1, leaving the others alone.
void PressKeys(KeySet keys, char keyArray[256]);

}  // namespace replay
