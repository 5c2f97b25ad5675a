// replay_golden: makes the golden record of a replay and checks runs and
// screenshots against the committed ones (the record's format: golden.h).
//
//   replay_golden record [RUN.jsonl]            JSON lines in (- or none: stdin), record on stdout
//   replay_golden check RECORD [RUN.jsonl]      exit 1 naming the first differing frame and field
//   replay_golden same-picture EXPECTED.png ACTUAL.png [--scale N]
//                                               exit 1 naming the first differing pixel
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/replay/golden.h"

namespace {

// Reads from a path, or standard input for - or no path.
bool OpenInput(const std::string& path, std::ifstream& file, std::istream*& in) {
  // An empty path and "-" both mean stdin, and in that case the caller's ifstream is left
  // unopened.
  if (path.empty() || path == "-") {
    in = &std::cin;
    return true;
  }
  // Binary mode reads the bytes as they are, without any line-end translation.
  file.open(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "replay_golden: cannot read %s\n", path.c_str());
    return false;
  }
  in = &file;
  return true;
}

int RecordRun(const std::string& runPath) {
  std::ifstream file;
  std::istream* in = nullptr;
  // golden::kBadInput is the status returned when the input cannot be opened.
  if (!OpenInput(runPath, file, in)) return golden::kBadInput;
  std::string error;
  const int status = golden::Record(*in, std::cout, error);
  // The error text is printed only when Record returns something other than kSame.
  if (status != golden::kSame) std::fprintf(stderr, "replay_golden: %s\n", error.c_str());
  std::cout.flush();
  // A failed write to stdout means the record is incomplete, so it overrides whatever status
  // Record returned.
  return std::cout ? status : golden::kBadInput;
}

int CheckRun(const std::string& recordPath, const std::string& runPath) {
  // The record must be a named file, because only the run may come from stdin.
  std::ifstream record(recordPath, std::ios::binary);
  if (!record) {
    std::fprintf(stderr, "replay_golden: cannot read %s\n", recordPath.c_str());
    return golden::kBadInput;
  }
  std::ifstream file;
  std::istream* in = nullptr;
  if (!OpenInput(runPath, file, in)) return golden::kBadInput;
  std::string report;
  const int status = golden::Check(record, *in, report);
  // The report goes to stderr only for bad input; a report of differences goes to stdout.
  std::fputs(report.c_str(), status == golden::kBadInput ? stderr : stdout);
  return status;
}

// The colours only: a captured window may carry any alpha.
bool LoadPicture(const std::string& path, golden::Picture& picture) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  // Converting to ARGB8888 makes each pixel one 32-bit word, with alpha in the top byte, whatever
  // format the file had.
  SDL_Surface* argb = loaded != nullptr ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
  if (argb == nullptr) {
    std::fprintf(stderr, "replay_golden: cannot read %s: %s\n", path.c_str(), SDL_GetError());
    // If loading worked but the conversion failed, the loaded surface still has to be freed.
    if (loaded != nullptr) SDL_FreeSurface(loaded);
    return false;
  }
  picture.width = argb->w;
  picture.height = argb->h;
  picture.rgb.resize(static_cast<std::size_t>(argb->w) * argb->h);
  for (int y = 0; y < argb->h; ++y) {
    // Rows are stepped by pitch, which may be wider than width * 4 bytes.
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                             static_cast<std::ptrdiff_t>(y) * argb->pitch);
    // The mask keeps only red, green and blue, so 0x80FF0000 and 0xFFFF0000 both become 0xFF0000.
    for (int x = 0; x < argb->w; ++x) picture.rgb[static_cast<std::size_t>(y) * argb->w + x] = row[x] & 0xFFFFFFu;
  }
  SDL_FreeSurface(argb);
  SDL_FreeSurface(loaded);
  return true;
}

int SamePicture(const std::string& expectedPath, const std::string& actualPath, int scale) {
  golden::Picture expected, actual;
  // If the expected picture fails to load, the actual picture is never loaded.
  if (!LoadPicture(expectedPath, expected) || !LoadPicture(actualPath, actual)) return golden::kBadInput;
  std::string report;
  const int status = golden::ComparePictures(expected, actual, scale, report);
  // Only a difference is printed, and it names the actual file first.
  if (status != golden::kSame)
    std::printf("%s against %s: %s", actualPath.c_str(), expectedPath.c_str(), report.c_str());
  return status;
}

int Usage() {
  std::fputs(
      "usage: replay_golden record [RUN.jsonl]\n"
      "       replay_golden check RECORD [RUN.jsonl]\n"
      "       replay_golden same-picture EXPECTED.png ACTUAL.png [--scale N]\n",
      stderr);
  return golden::kBadInput;
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments are copied without the program name, so args[0] is the subcommand.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  // record takes either no path or one path.
  if (args[0] == "record" && args.size() <= 2) return RecordRun(args.size() == 2 ? args[1] : "");
  if (args[0] == "check" && (args.size() == 2 || args.size() == 3)) {
    return CheckRun(args[1], args.size() == 3 ? args[2] : "");
  }
  if (args[0] == "same-picture" && args.size() == 3) return SamePicture(args[1], args[2], 1);
  if (args[0] == "same-picture" && args.size() == 5 && args[3] == "--scale") {
    // atoi returns 0 for text that is not a number, so that case falls to the range check and then
    // to Usage.
    const int scale = std::atoi(args[4].c_str());
    // A scale outside 1 to 16 falls through to the usage message.
    if (scale >= 1 && scale <= 16) return SamePicture(args[1], args[2], scale);
  }
  return Usage();
}
