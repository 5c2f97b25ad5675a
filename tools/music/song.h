// The tune as make_music understands it: instruments made of harmonics, and
// patterns of notes, as read from a score file and written as an XM module.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Instrument {
  std::string name;
  std::vector<double> harmonics{1.0};         // amplitude of partial 1, 2, 3 ...
  int voices = 1;                             // copies a cycle apart over the loop, for a slow shimmer
  int loopCycles = 1;                         // base cycles in one sample loop
  int volume = 64;                            // 0..64
  int pan = 128;                              // 0 left .. 255 right
  std::vector<std::pair<int, int>> envelope;  // (tick, level 0..64), at least two points
  int sustain = -1;                           // envelope point held until key-off, -1 none
  int fadeout = 0;
  int vibratoDepth = 0, vibratoRate = 0, vibratoSweep = 0;
};

struct Cell {
  std::uint8_t note = 0;        // 1..96 (C-0 is 1), 97 key-off, 0 nothing
  std::uint8_t instrument = 0;  // 1-based, 0 nothing
  std::uint8_t volume = 0;      // XM volume column: 0x10 + level, 0 nothing
};

struct Pattern {
  std::string name;
  std::vector<std::vector<Cell>> rows;  // [row][channel]
};

struct Song {
  std::string title;
  int speed = 6;
  int bpm = 125;
  int channels = 2;
  int rowsPerPattern = 64;
  std::vector<Instrument> instruments;
  std::vector<Pattern> patterns;
  std::vector<int> order;  // pattern numbers; playback loops back to the first
};

// Reads a score file; throws std::runtime_error naming the line of a mistake.
Song ReadScore(const std::string& path);

// The bytes of a FastTracker 2 module (XM 1.04) with synthesised 16-bit looped samples.
std::vector<std::uint8_t> WriteModule(const Song& song);
