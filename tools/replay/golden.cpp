// replay_golden: keeps the golden record of a replay small and says where a
// run leaves it.
//
//   replay_golden record [RUN.jsonl]             JSON lines in, golden record out
//   replay_golden check GOLDEN [RUN.jsonl]       exit 1 naming the first differing frame and field
//   replay_golden same-picture EXPECTED.png ACTUAL.png [--scale N]
//                                                exit 1 naming the first differing pixel
//
// A run of 20,000 frames prints megabytes of JSON, so the record keeps about a
// dozen bytes a frame: only the fields that changed since the frame before,
// each named by a letter (the n-th field of the fields line is the n-th letter):
//   C        upper case: the field is a whole number one more than before
//   c=TEXT;  the field's JSON text, for a short one
//   cXYZ     three characters of an 18-bit hash of a longer text
// Every frame before the first difference matched, so the checker knows the
// exact expected value of every field that was not due to change, and prints it.
#include <SDL.h>
#include <SDL_image.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kMismatch = 1;
constexpr int kBadInput = 2;
constexpr std::size_t kLongestWrittenOut = 8;
constexpr std::size_t kMostFields = 26;
constexpr std::size_t kHashLength = 3;
const char kHashDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

struct Field {
  std::string name;
  std::string text;  // the value's JSON text as printed
};

// One flat JSON object: the names and the raw text of each value, nested
// arrays and strings kept whole. False on anything else.
bool ParseObject(const std::string& line, std::vector<Field>& fields) {
  fields.clear();
  std::size_t i = 0;
  auto skipSpace = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
  };
  auto scanString = [&]() -> bool {  // i at the opening quote; leaves i past the closing one
    for (++i; i < line.size(); ++i) {
      if (line[i] == '\\') {
        ++i;
      } else if (line[i] == '"') {
        ++i;
        return true;
      }
    }
    return false;
  };
  skipSpace();
  if (i >= line.size() || line[i] != '{') return false;
  ++i;
  skipSpace();
  if (i < line.size() && line[i] == '}') return true;
  while (true) {
    skipSpace();
    if (i >= line.size() || line[i] != '"') return false;
    const std::size_t nameStart = i + 1;
    if (!scanString()) return false;
    Field field;
    field.name = line.substr(nameStart, i - 1 - nameStart);
    skipSpace();
    if (i >= line.size() || line[i] != ':') return false;
    ++i;
    skipSpace();
    const std::size_t valueStart = i;
    int depth = 0;
    while (i < line.size()) {
      const char c = line[i];
      if (c == '"') {
        if (!scanString()) return false;
        continue;
      }
      if (c == '[' || c == '{') ++depth;
      if (c == ']' || c == '}') {
        if (depth == 0) break;
        --depth;
      }
      if (c == ',' && depth == 0) break;
      ++i;
    }
    if (i >= line.size() || depth != 0) return false;
    std::size_t valueEnd = i;
    while (valueEnd > valueStart && (line[valueEnd - 1] == ' ' || line[valueEnd - 1] == '\t')) --valueEnd;
    field.text = line.substr(valueStart, valueEnd - valueStart);
    if (field.text.empty()) return false;
    fields.push_back(field);
    if (line[i] == '}') {
      ++i;
      skipSpace();
      return i == line.size();
    }
    ++i;
  }
}

// FNV-1a, folded to 18 bits and written as three characters.
std::string Hash(const std::string& text) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  const std::uint32_t folded = (h >> 18) ^ (h & 0x3FFFFu);
  std::string out;
  for (std::size_t i = 0; i < kHashLength; ++i) out += kHashDigits[(folded >> (6 * (kHashLength - 1 - i))) & 63u];
  return out;
}

bool ParseInteger(const std::string& text, long long& value) {
  if (text.empty() || text.size() > 18) return false;
  std::size_t used = 0;
  try {
    value = std::stoll(text, &used);
  } catch (...) {
    return false;
  }
  return used == text.size() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-');
}

bool IsOneMore(const std::string& before, const std::string& now) {
  long long a = 0, b = 0;
  return ParseInteger(before, a) && ParseInteger(now, b) && b == a + 1;
}

std::string Item(std::size_t field, const std::string* before, const std::string& now) {
  const char letter = static_cast<char>('a' + field);
  if (before != nullptr && IsOneMore(*before, now)) return std::string(1, static_cast<char>('A' + field));
  if (now.size() <= kLongestWrittenOut && now.find_first_of(" \t;") == std::string::npos) {
    return std::string(1, letter) + "=" + now + ";";
  }
  return std::string(1, letter) + Hash(now);
}

// Reads lines from a path, or standard input for - or no path.
bool OpenInput(const std::string& path, std::ifstream& file, std::istream*& in) {
  if (path.empty() || path == "-") {
    in = &std::cin;
    return true;
  }
  file.open(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "replay_golden: cannot read %s\n", path.c_str());
    return false;
  }
  in = &file;
  return true;
}

std::string Join(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

std::string Names(const std::vector<Field>& fields) {
  std::vector<std::string> names;
  for (const Field& field : fields) names.push_back(field.name);
  return Join(names);
}

int Record(const std::string& runPath) {
  std::ifstream file;
  std::istream* in = nullptr;
  if (!OpenInput(runPath, file, in)) return kBadInput;

  std::vector<std::string> lines;
  std::vector<Field> first, before, now;
  std::string line;
  int frame = 0;
  for (; std::getline(*in, line); ++frame) {
    if (!ParseObject(line, now)) {
      std::fprintf(stderr, "replay_golden: frame %d is not one flat JSON object: %s\n", frame, line.c_str());
      return kBadInput;
    }
    if (frame == 0) {
      if (now.size() > kMostFields) {
        std::fprintf(stderr, "replay_golden: more than %zu fields\n", kMostFields);
        return kBadInput;
      }
      first = now;
    } else if (Names(now) != Names(first)) {
      std::fprintf(stderr, "replay_golden: frame %d has the fields \"%s\", frame 0 had \"%s\"\n", frame,
                   Names(now).c_str(), Names(first).c_str());
      return kBadInput;
    }
    std::string tokens;
    for (std::size_t i = 0; i < now.size(); ++i) {
      const std::string* previous = frame == 0 ? nullptr : &before[i].text;
      if (previous != nullptr && *previous == now[i].text) continue;
      tokens += Item(i, previous, now[i].text);
    }
    lines.push_back(tokens);
    before = now;
  }

  std::printf("# Golden replay, made by replay_golden record: one line per presented frame with the\n"
              "# fields that changed since the frame before, named by letter (a = the first field):\n"
              "# C one more than before, c=TEXT; the JSON text, cXYZ an 18-bit FNV-1a hash of it.\n");
  std::printf("fields %s\nframes %zu\n", Names(first).c_str(), lines.size());
  for (const std::string& tokens : lines) std::printf("%s\n", tokens.c_str());
  return std::ferror(stdout) ? kBadInput : 0;
}

struct Golden {
  std::vector<std::string> names;
  std::vector<std::string> lines;  // the tokens of each frame
};

bool ReadGolden(const std::string& path, Golden& golden) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "replay_golden: cannot read %s\n", path.c_str());
    return false;
  }
  std::string line;
  long long frames = -1;
  while (std::getline(file, line)) {
    if (!line.empty() && line[0] == '#') continue;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "fields") {
      while (words >> word) golden.names.push_back(word);
    } else if (word == "frames" && (words >> frames)) {
      break;
    } else {
      std::fprintf(stderr, "replay_golden: %s: no \"fields\" and \"frames\" lines\n", path.c_str());
      return false;
    }
  }
  while (std::getline(file, line)) golden.lines.push_back(line);
  if (golden.names.empty() || frames < 0 || static_cast<long long>(golden.lines.size()) != frames ||
      golden.names.size() > kMostFields) {
    std::fprintf(stderr, "replay_golden: %s is not a whole golden record (fields, frames %lld, %zu lines)\n",
                 path.c_str(), frames, golden.lines.size());
    return false;
  }
  return true;
}

int Check(const std::string& goldenPath, const std::string& runPath) {
  Golden golden;
  if (!ReadGolden(goldenPath, golden)) return kBadInput;
  std::ifstream file;
  std::istream* in = nullptr;
  if (!OpenInput(runPath, file, in)) return kBadInput;

  const std::size_t fieldCount = golden.names.size();
  std::vector<Field> now;
  std::vector<std::string> before(fieldCount);
  std::string line, beforeLine;
  std::size_t frame = 0;
  for (; std::getline(*in, line); ++frame) {
    if (frame >= golden.lines.size()) {
      std::printf("the run goes on past the last golden frame %zu:\n  frame %zu: %s\n", golden.lines.size() - 1,
                  frame, line.c_str());
      return kMismatch;
    }
    if (!ParseObject(line, now) || now.size() != fieldCount) {
      std::printf("frame %zu: expected an object with the fields \"%s\", got:\n  %s\n", frame,
                  Join(golden.names).c_str(),
                  line.c_str());
      return kMismatch;
    }

    // What each field should be: the value of the frame before unless an item says otherwise.
    std::vector<std::string> item(fieldCount);
    const std::string& items = golden.lines[frame];
    for (std::size_t at = 0; at < items.size();) {
      const char letter = items[at];
      std::size_t field = fieldCount, length = 0;
      if (letter >= 'A' && letter <= 'Z') {
        field = static_cast<std::size_t>(letter - 'A');
        length = 1;
      } else if (letter >= 'a' && letter <= 'z' && at + 1 < items.size() && items[at + 1] == '=') {
        field = static_cast<std::size_t>(letter - 'a');
        const std::size_t end = items.find(';', at);
        length = end == std::string::npos ? 0 : end + 1 - at;
      } else if (letter >= 'a' && letter <= 'z') {
        field = static_cast<std::size_t>(letter - 'a');
        length = at + 1 + kHashLength <= items.size() ? 1 + kHashLength : 0;
      }
      if (field >= fieldCount || length == 0) {
        std::fprintf(stderr, "replay_golden: %s: frame %zu: cannot read \"%s\"\n", goldenPath.c_str(), frame,
                     items.substr(at).c_str());
        return kBadInput;
      }
      item[field] = items.substr(at, length);
      at += length;
    }

    std::string report;
    for (std::size_t i = 0; i < fieldCount; ++i) {
      const std::string& actual = now[i].text;
      std::string expected;  // in words, for the report
      bool same = now[i].name == golden.names[i];
      if (!same) {
        expected = "the field \"" + golden.names[i] + "\" here, got \"" + now[i].name + "\"";
      } else if (item[i].empty()) {
        same = frame > 0 && actual == before[i];
        expected = frame > 0 ? before[i] + " (unchanged)" : "a value";
      } else if (item[i].size() == 1) {
        expected = frame > 0 ? "one more than " + before[i] : "a value";
        same = frame > 0 && IsOneMore(before[i], actual);
      } else if (item[i][1] == '=') {
        expected = item[i].substr(2, item[i].size() - 3);
        same = actual == expected;
      } else {
        expected = "a new value with the hash " + item[i].substr(1) + (frame > 0 ? " (it was " + before[i] + ")" : "");
        same = Hash(actual) == item[i].substr(1) && (frame == 0 || actual != before[i]);
      }
      if (!same) {
        if (report.empty()) {
          report = "frame " + std::to_string(frame) + ", field " + golden.names[i] + ": expected " + expected +
                   ", got " + actual + "\n";
        } else {
          report += "  and field " + golden.names[i] + ": expected " + expected + ", got " + actual + "\n";
        }
      }
    }
    if (!report.empty()) {
      std::printf("%s", report.c_str());
      if (frame > 0) std::printf("  the run's frame %zu (matched): %s\n", frame - 1, beforeLine.c_str());
      std::printf("  the run's frame %zu: %s\n", frame, line.c_str());
      return kMismatch;
    }
    for (std::size_t i = 0; i < fieldCount; ++i) before[i] = now[i].text;
    beforeLine = line;
  }
  if (frame != golden.lines.size()) {
    std::printf("the run ended after %zu frames, expected %zu\n", frame, golden.lines.size());
    if (frame > 0) std::printf("  the run's last frame %zu: %s\n", frame - 1, beforeLine.c_str());
    return kMismatch;
  }
  return 0;
}

SDL_Surface* LoadPicture(const std::string& path) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (loaded == nullptr) {
    std::fprintf(stderr, "replay_golden: cannot read %s: %s\n", path.c_str(), IMG_GetError());
    return nullptr;
  }
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (argb == nullptr) std::fprintf(stderr, "replay_golden: cannot convert %s: %s\n", path.c_str(), SDL_GetError());
  return argb;
}

std::uint32_t PixelOf(const SDL_Surface* surface, int x, int y) {
  const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
  return reinterpret_cast<const std::uint32_t*>(row)[x];
}

// The colours only: a captured window may carry any alpha.
int SamePicture(const std::string& expectedPath, const std::string& actualPath, int scale) {
  SDL_Surface* expected = LoadPicture(expectedPath);
  SDL_Surface* actual = LoadPicture(actualPath);
  int status = kBadInput;
  if (expected != nullptr && actual != nullptr) {
    if (actual->w != expected->w * scale || actual->h != expected->h * scale) {
      std::printf("%s is %dx%d, expected %dx%d (%s at %dx)\n", actualPath.c_str(), actual->w, actual->h,
                  expected->w * scale, expected->h * scale, expectedPath.c_str(), scale);
      status = kMismatch;
    } else {
      long long differing = 0;
      int firstX = -1, firstY = -1;
      std::uint32_t want = 0, got = 0;
      for (int y = 0; y < actual->h; ++y) {
        for (int x = 0; x < actual->w; ++x) {
          const std::uint32_t a = PixelOf(actual, x, y) & 0xFFFFFFu;
          const std::uint32_t e = PixelOf(expected, x / scale, y / scale) & 0xFFFFFFu;
          if (a == e) continue;
          if (differing++ == 0) {
            firstX = x;
            firstY = y;
            want = e;
            got = a;
          }
        }
      }
      if (differing == 0) {
        status = 0;
      } else {
        std::printf("%s differs from %s%s in %lld pixels; the first at (%d, %d): expected #%06X, got #%06X\n",
                    actualPath.c_str(), expectedPath.c_str(), scale > 1 ? " scaled up" : "", differing, firstX,
                    firstY, want, got);
        status = kMismatch;
      }
    }
  }
  if (expected != nullptr) SDL_FreeSurface(expected);
  if (actual != nullptr) SDL_FreeSurface(actual);
  return status;
}

int Usage() {
  std::fputs("usage: replay_golden record [RUN.jsonl]\n"
             "       replay_golden check GOLDEN [RUN.jsonl]\n"
             "       replay_golden same-picture EXPECTED.png ACTUAL.png [--scale N]\n",
             stderr);
  return kBadInput;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  if (args[0] == "record" && args.size() <= 2) return Record(args.size() == 2 ? args[1] : "");
  if (args[0] == "check" && (args.size() == 2 || args.size() == 3)) {
    return Check(args[1], args.size() == 3 ? args[2] : "");
  }
  if (args[0] == "same-picture" && args.size() == 3) return SamePicture(args[1], args[2], 1);
  if (args[0] == "same-picture" && args.size() == 5 && args[3] == "--scale") {
    const int scale = std::atoi(args[4].c_str());
    if (scale >= 1 && scale <= 16) return SamePicture(args[1], args[2], scale);
  }
  return Usage();
}
