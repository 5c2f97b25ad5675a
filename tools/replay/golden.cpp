#include "tools/replay/golden.h"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace golden {

namespace {

constexpr std::size_t kLongestWrittenOut = 8;
constexpr std::size_t kMostFields = 26;
constexpr std::size_t kHashLength = 3;
const char kHashDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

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

// A whole number as the runner prints one: an optional minus, then digits.
bool ParseInteger(const std::string& text, long long& value) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t digits = text.size() - (negative ? 1 : 0);
  if (digits == 0 || digits > 18) return false;
  long long result = 0;
  for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    result = result * 10 + (text[i] - '0');
  }
  value = negative ? -result : result;
  return true;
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

struct Recorded {
  std::vector<std::string> names;
  std::vector<std::string> lines;  // the items of each frame
};

bool ReadRecord(std::istream& in, Recorded& record, std::string& error) {
  std::string line;
  long long frames = -1;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '#') continue;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "fields") {
      while (words >> word) record.names.push_back(word);
    } else if (word == "frames" && (words >> frames)) {
      break;
    } else {
      error = "no \"fields\" and \"frames\" lines";
      return false;
    }
  }
  while (std::getline(in, line)) record.lines.push_back(line);
  // A run with no frame at all has no fields either.
  if ((record.names.empty() && frames != 0) || frames < 0 || static_cast<long long>(record.lines.size()) != frames ||
      record.names.size() > kMostFields) {
    error = "not a whole record: " + std::to_string(record.names.size()) + " fields, frames " +
            std::to_string(frames) + ", " + std::to_string(record.lines.size()) + " frame lines";
    return false;
  }
  return true;
}

// Splits a frame's items by field; false when one cannot be read.
bool ReadItems(const std::string& items, std::size_t fieldCount, std::vector<std::string>& item, std::string& bad) {
  item.assign(fieldCount, "");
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
      bad = items.substr(at);
      return false;
    }
    item[field] = items.substr(at, length);
    at += length;
  }
  return true;
}

}  // namespace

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

int Record(std::istream& run, std::ostream& out, std::string& error) {
  std::vector<std::string> lines;
  std::vector<Field> first, before, now;
  std::string line;
  for (int frame = 0; std::getline(run, line); ++frame) {
    if (!ParseObject(line, now)) {
      error = "frame " + std::to_string(frame) + " is not one flat JSON object: " + line;
      return kBadInput;
    }
    if (frame == 0) {
      if (now.size() > kMostFields) {
        error = "more than " + std::to_string(kMostFields) + " fields";
        return kBadInput;
      }
      first = now;
    } else if (Names(now) != Names(first)) {
      error = "frame " + std::to_string(frame) + " has the fields \"" + Names(now) + "\", frame 0 had \"" +
              Names(first) + "\"";
      return kBadInput;
    }
    std::string items;
    for (std::size_t i = 0; i < now.size(); ++i) {
      const std::string* previous = frame == 0 ? nullptr : &before[i].text;
      if (previous != nullptr && *previous == now[i].text) continue;
      items += Item(i, previous, now[i].text);
    }
    lines.push_back(items);
    before = now;
  }

  out << "# Golden replay, made by replay_golden record: one line per presented frame with the\n"
         "# fields that changed since the frame before, named by letter (a = the first field):\n"
         "# C one more than before, c=TEXT; the JSON text, cXYZ an 18-bit FNV-1a hash of it.\n";
  out << "fields " << Names(first) << "\nframes " << lines.size() << "\n";
  for (const std::string& items : lines) out << items << "\n";
  return kSame;
}

int Check(std::istream& recordIn, std::istream& run, std::string& report) {
  Recorded record;
  std::string error;
  if (!ReadRecord(recordIn, record, error)) {
    report = "the golden record: " + error + "\n";
    return kBadInput;
  }

  const std::size_t fieldCount = record.names.size();
  std::vector<Field> now;
  std::vector<std::string> before(fieldCount), item;
  std::string line, beforeLine, bad;
  std::size_t frame = 0;
  for (; std::getline(run, line); ++frame) {
    if (frame >= record.lines.size()) {
      report = (record.lines.empty() ? std::string("the golden run has no frames")
                                     : "the run goes on past the last golden frame " +
                                           std::to_string(record.lines.size() - 1)) +
               ":\n  the run's frame " + std::to_string(frame) + ": " + line + "\n";
      return kDiffers;
    }
    // The run's lines around a difference come along in the report.
    auto around = [&] {
      std::string lines;
      if (frame > 0) lines += "  the run's frame " + std::to_string(frame - 1) + " (matched): " + beforeLine + "\n";
      return lines + "  the run's frame " + std::to_string(frame) + ": " + line + "\n";
    };
    if (!ParseObject(line, now) || now.size() != fieldCount) {
      report = "frame " + std::to_string(frame) + ": expected an object with the fields \"" + Join(record.names) +
               "\"\n" + around();
      return kDiffers;
    }
    if (!ReadItems(record.lines[frame], fieldCount, item, bad)) {
      report = "the golden record: frame " + std::to_string(frame) + ": cannot read \"" + bad + "\"\n";
      return kBadInput;
    }

    // What each field should be: the value of the frame before unless an item says otherwise.
    std::string found;
    for (std::size_t i = 0; i < fieldCount; ++i) {
      const std::string& actual = now[i].text;
      std::string expected;  // in words, for the report
      bool same = now[i].name == record.names[i];
      if (!same) {
        expected = "the field \"" + record.names[i] + "\" here, got \"" + now[i].name + "\"";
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
      if (same) continue;
      found += (found.empty() ? "frame " + std::to_string(frame) + ", field " : "  and field ") + record.names[i] +
               ": expected " + expected + ", got " + actual + "\n";
    }
    if (!found.empty()) {
      report = found + around();
      return kDiffers;
    }
    for (std::size_t i = 0; i < fieldCount; ++i) before[i] = now[i].text;
    beforeLine = line;
  }
  if (frame != record.lines.size()) {
    report = "the run ended after " + std::to_string(frame) + " frames, expected " +
             std::to_string(record.lines.size()) + "\n";
    if (frame > 0) report += "  the run's last frame " + std::to_string(frame - 1) + ": " + beforeLine + "\n";
    return kDiffers;
  }
  return kSame;
}

int ComparePictures(const Picture& expected, const Picture& actual, int scale, std::string& report) {
  char text[200];
  if (scale < 1 || actual.width != expected.width * scale || actual.height != expected.height * scale) {
    std::snprintf(text, sizeof text, "the picture is %dx%d, expected %dx%d (%dx%d at %dx)\n", actual.width,
                  actual.height, expected.width * scale, expected.height * scale, expected.width, expected.height,
                  scale);
    report = text;
    return kDiffers;
  }
  long long differing = 0;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      const std::uint32_t got = actual.rgb[static_cast<std::size_t>(y) * actual.width + x] & 0xFFFFFFu;
      const std::uint32_t want =
          expected.rgb[static_cast<std::size_t>(y / scale) * expected.width + x / scale] & 0xFFFFFFu;
      if (got == want) continue;
      if (differing++ == 0) {
        std::snprintf(text, sizeof text, "the first at (%d, %d): expected #%06X, got #%06X", x, y,
                      static_cast<unsigned>(want), static_cast<unsigned>(got));
        report = text;
      }
    }
  }
  if (differing == 0) return kSame;
  report = std::to_string(differing) + " pixels differ; " + report + "\n";
  return kDiffers;
}

}  // namespace golden
