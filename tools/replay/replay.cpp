// replay: plays a key script through the real game on the fake back end and
// prints the game's state after every presented frame, one JSON line each.
//
//   replay [--seed N] [--screenshot FRAME:FILE.png]... SCRIPT   (SCRIPT may be -)
//
// The run is fully determined by the script and the seed: the clock is the
// number of presented frames times 16,666 us, so each frame's pacing wait ends
// at its first reading and the game never sees time that the script did not
// give it. The game reads its pictures from the working directory, as it does
// when it plays.
#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/game_state.h"
#include "platform/fake/fake_platform.h"
#include "platform/shared/debug_layer.h"
#include "platform/shared/screen.h"
#include "tools/replay/key_script.h"

namespace {

constexpr int kBadInput = 2;

struct Screenshot {
  int frame;
  std::string file;
  bool written = false;
};

struct Options {
  bool hasSeed = false;
  std::uint32_t seed = 1;
  std::vector<Screenshot> screenshots;
  std::string scriptPath;
};

void PrintUsage(std::FILE* to) {
  std::fputs(
      "usage: replay [--seed N] [--screenshot FRAME:FILE.png]... SCRIPT\n"
      "  SCRIPT: lines of \"COUNT KEY...\" (keys: up down left right z space esc lshift rshift),\n"
      "          \"seed N\", # comments; - reads standard input\n"
      "  prints one JSON line of the game's state per presented frame\n",
      to);
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "replay: %s\n", message.c_str());
  PrintUsage(stderr);
  return kBadInput;
}

// 0 when the options are good, otherwise the exit status.
int ParseOptions(int argc, char** argv, Options& options) {
  bool haveScript = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      std::exit(0);
    }
    if (arg == "--seed" || arg == "--screenshot") {
      if (i + 1 >= argc) return UsageError(arg + " needs a value");
      const std::string value = argv[++i];
      if (arg == "--seed") {
        std::uint64_t seed = 0;
        if (!replay::ParseWholeNumber(value, UINT32_MAX, seed)) {
          return UsageError("--seed needs a whole number from 0 to 4294967295, not \"" + value + "\"");
        }
        options.hasSeed = true;
        options.seed = static_cast<std::uint32_t>(seed);
      } else {
        const std::size_t colon = value.find(':');
        std::uint64_t frame = 0;
        if (colon == std::string::npos || colon + 1 == value.size() ||
            !replay::ParseWholeNumber(value.substr(0, colon), INT32_MAX, frame)) {
          return UsageError("--screenshot needs FRAME:FILE.png with a frame number from 0, not \"" + value + "\"");
        }
        options.screenshots.push_back(Screenshot{static_cast<int>(frame), value.substr(colon + 1)});
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("unknown option " + arg);
    } else if (haveScript) {
      return UsageError("only one script, please");
    } else {
      options.scriptPath = arg;
      haveScript = true;
    }
  }
  if (!haveScript) return UsageError("no script given");
  return 0;
}

// The whole file; false (with errno's story in why) when it cannot be read.
bool ReadAll(const std::string& path, std::string& text, std::string& why) {
  std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    why = std::strerror(errno);
    return false;
  }
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  if (failed) why = std::strerror(errno);
  if (file != stdin) std::fclose(file);
  return !failed;
}

// The debug layer holds code page 932 bytes. Each byte is read as the code
// point of the same number, so a byte above 0x7F comes out as \u00XX: the line
// stays plain ASCII and every byte can still be told apart.
std::string BytesAsCodePoints(const char* text) {
  std::string utf8;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c) {
    if (*c < 0x80) {
      utf8 += static_cast<char>(*c);
    } else {
      utf8 += static_cast<char>(0xC0 | (*c >> 6));
      utf8 += static_cast<char>(0x80 | (*c & 0x3F));
    }
  }
  return utf8;
}

// One frame's line. Doubles are written in the shortest form that reads back
// as the same double, so runs compare exactly.
std::string StateLine(int frame, const GameState& state, const char* debugText) {
  nlohmann::ordered_json line;
  line["frame"] = frame;
  line["scene"] = static_cast<int>(state.scene);
  line["sceneFrames"] = state.sceneFrames;
  line["scoreAttack"] = state.scoreAttack;
  line["gazeFrames"] = state.gazeFrames;
  line["playerX"] = state.playerX;
  line["playerY"] = state.playerY;
  line["playerVY"] = state.playerVY;
  line["airborne"] = state.airborne;
  line["facingLeft"] = state.facingLeft;
  line["walkerCount"] = state.walkerCount;
  line["caught"] = state.caught;
  // A count outside 1..8 would be a fault of the game; print only real slots.
  const int active = state.walkerCount < 0 ? 0 : (state.walkerCount > kWalkerSlots ? kWalkerSlots : state.walkerCount);
  nlohmann::ordered_json walkers = nlohmann::ordered_json::array();
  for (int slot = 0; slot < active; ++slot) walkers.push_back({state.walkers[slot].x, state.walkers[slot].speed});
  line["walkers"] = std::move(walkers);
  line["debug"] = BytesAsCodePoints(debugText);
  return line.dump(-1, ' ', true) + "\n";
}

// The screen as presented: the game's pixels with the debug text over them,
// opaque, 0xAARRGGBB.
bool WritePng(const std::string& file, std::string& why) {
  const int width = screen::Width();
  const int height = screen::Height();
  std::vector<std::uint32_t> pixels(screen::Pixels(), screen::Pixels() + static_cast<std::size_t>(width) * height);
  for (std::uint32_t& pixel : pixels) pixel |= 0xFF000000u;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) {
    why = SDL_GetError();
    return false;
  }
  const bool saved = IMG_SavePNG(surface, file.c_str()) == 0;
  if (!saved) why = IMG_GetError();
  SDL_FreeSurface(surface);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int status = ParseOptions(argc, argv, options); status != 0) return status;

  std::string text, why;
  const std::string shownName = options.scriptPath == "-" ? "<stdin>" : options.scriptPath;
  if (!ReadAll(options.scriptPath, text, why)) {
    std::fprintf(stderr, "replay: cannot read %s: %s\n", shownName.c_str(), why.c_str());
    return kBadInput;
  }
  replay::KeyScript script;
  replay::ScriptError error;
  if (!replay::ParseKeyScript(text, script, error)) {
    std::fprintf(stderr, "replay: %s:%d: %s\n", shownName.c_str(), error.line, error.message.c_str());
    return kBadInput;
  }
  for (const Screenshot& shot : options.screenshots) {
    if (shot.frame >= script.totalFrames) {
      std::fprintf(stderr, "replay: screenshot frame %d is past the script's last frame (%d)\n", shot.frame,
                   script.totalFrames - 1);
      return kBadInput;
    }
  }

  fake::Reset();
  fake::SetRecording(false);
  fake::SetSeed(options.hasSeed ? options.seed : (script.hasSeed ? script.seed : 1));
  fake::SetKeys([&script](int frame, char keys[256]) { replay::PressKeys(script.KeysAt(frame), keys); });
  fake::SetClock([] { return static_cast<std::int64_t>(fake::FramesPresented()) * kFramePeriodMicroseconds; });
  // The end of the script closes the window; the frame under way still finishes.
  fake::CloseAfterFrames(script.totalFrames);

  // The game's one state record, which the runner drives frame by frame as
  // GameMain would. Each line is written as the frame is presented: after the
  // scene's step, before sceneFrames grows.
  GameState state;
  bool screenshotFailed = false;
  fake::SetPresentHook([&](int frame) {
    const std::string line = StateLine(frame, state, debug_layer::Text());
    std::fwrite(line.data(), 1, line.size(), stdout);
    for (Screenshot& shot : options.screenshots) {
      if (shot.frame != frame) continue;
      std::string failure;
      if (WritePng(shot.file, failure)) {
        shot.written = true;
      } else {
        std::fprintf(stderr, "replay: cannot write %s: %s\n", shot.file.c_str(), failure.c_str());
        screenshotFailed = true;
      }
    }
  });

  int gameResult = -1;
  if (StartGame(state) == 0) {
    // Esc held in frame 0 quits before the first frame, as in the game.
    bool running = KeepRunning();
    while (running) running = RunFrame(state);
    EndGame();
    gameResult = 0;
  }
  std::fflush(stdout);

  int status = gameResult == 0 ? 0 : 1;
  if (gameResult != 0) std::fprintf(stderr, "replay: the game ended with %d\n", gameResult);
  for (const Screenshot& shot : options.screenshots) {
    if (!shot.written && !screenshotFailed) {
      std::fprintf(stderr, "replay: the game ended (Esc) before screenshot frame %d\n", shot.frame);
      status = 1;
    }
  }
  if (screenshotFailed || std::ferror(stdout)) status = 1;
  return status;
}
