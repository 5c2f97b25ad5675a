// The music layer for tests: every call is written down with the platform's.
#include <cstdio>

#include "music/pxtone.h"
#include "platform/fake/fake_platform.h"

namespace {
// Every argument arrives as a double, so ints passed in are converted and the formats must use %g
// or %.6g, never %d; a line longer than 255 characters is cut short.
std::string Format(const char* format, double a = 0, double b = 0, double c = 0) {
  char line[256];
  std::snprintf(line, sizeof line, format, a, b, c);
  return line;
}
}  // namespace

// Pointers are recorded only as present or null, so the recorded line never depends on an address;
// it always reports success.
int pxtone_Ready(void* window, int channels, int samplesPerSecond, int bitsPerSample, float bufferSeconds,
                 int useDirectSound, void* callback) {
  char line[256];
  std::snprintf(line, sizeof line, "pxtone_Ready(%s,%d,%d,%d,%.6g,%d,%s)", window != nullptr ? "window" : "null",
                channels, samplesPerSecond, bitsPerSample, static_cast<double>(bufferSeconds), useDirectSound,
                callback != nullptr ? "callback" : "null");
  fake::Record(line);
  return 1;
}

int pxtone_Tune_SetVolume(float volume) {
  fake::Record(Format("pxtone_Tune_SetVolume(%.6g)", volume));
  return 1;
}

int pxtone_Tune_SetLoop(int loop) {
  fake::Record(Format("pxtone_Tune_SetLoop(%g)", loop));
  return 1;
}

// A null type is written as null and a null file name as empty quotes; no file is read, and it
// always returns 1.
int pxtone_Tune_Load(void* module, const char* typeName, const char* fileName) {
  char line[512];
  std::snprintf(line, sizeof line, "pxtone_Tune_Load(%s,%s,\"%s\")", module != nullptr ? "module" : "null",
                typeName != nullptr ? typeName : "null", fileName != nullptr ? fileName : "");
  fake::Record(line);
  return 1;
}

int pxtone_Tune_Start(int startSample, int fadeMilliseconds, float volume) {
  fake::Record(Format("pxtone_Tune_Start(%g,%g,%.6g)", startSample, fadeMilliseconds, volume));
  return 1;
}

// Only records the call.
void music::EndMusic() { fake::Record("EndMusic()"); }
