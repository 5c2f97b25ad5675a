/*
 * Turns a run's JSON lines, one object per presented frame, into a golden record, checks a later
 * run against such a record, and compares a picture with a scaled-up expected one. Values are
 * compared by their compact dumped text, so the spacing of the input does not matter. Record and
 * Check both need every frame to carry frame 0's field names in frame 0's order. Record writes
 * only each frame's changed fields, and Check rebuilds each expected value from the run's previous
 * frame, which had already matched, plus the fields the record sets. ComparePictures shares
 * nothing with the other two.
 */
#include "tools/replay/golden.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

namespace golden {

namespace {

// Objects keep their fields in the order the run printed them.
using Json = nlohmann::ordered_json;

// A value's text in one form whatever spacing it was read with: values compare
// by it, and the reports show it. Doubles come out in their shortest exact form.
std::string Text(const Json& value) { return value.dump(-1, ' ', true); }

// One JSON object, or nothing: a discarded value on any fault.
Json ParseObject(const std::string& line) {
  // With exceptions off, a parse error, an empty line included, gives a discarded value; valid
  // JSON that is not an object, such as a number or an array, is made discarded too, so callers
  // test one thing.
  Json parsed = Json::parse(line, nullptr, false);
  return parsed.is_object() ? parsed : Json(Json::value_t::discarded);
}

std::string Join(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

// ordered_json keeps fields in the order read, so names come out as the line wrote them and line
// up index by index with Values.
std::vector<std::string> Names(const Json& object) {
  std::vector<std::string> names;
  for (auto field = object.begin(); field != object.end(); ++field) names.push_back(field.key());
  return names;
}

std::vector<std::string> Values(const Json& object) {
  std::vector<std::string> values;
  for (const Json& value : object) values.push_back(Text(value));
  return values;
}

struct Recorded {
  std::vector<std::string> names;  // frame 0's fields, in order
  std::vector<Json> frames;        // the fields each frame sets
};

// Skips '#' lines only before the header: the first other line must be exactly "frames N" with N
// >= 0. After it every line, blank or '#' ones included, must be a JSON object. A later frame may
// set only names frame 0 has, in any order, and the number of frame lines must equal N.
bool ReadRecord(std::istream& in, Recorded& record, std::string& error) {
  std::string line;
  long long frames = -1;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '#') continue;
    std::istringstream words(line);
    std::string word, extra;
    if ((words >> word) && word == "frames" && (words >> frames) && !(words >> extra) && frames >= 0) break;
    error = "no \"frames N\" line before the frames";
    return false;
  }
  // Reached when the input ends before any "frames" line.
  if (frames < 0) {
    error = "no \"frames N\" line before the frames";
    return false;
  }
  while (std::getline(in, line)) {
    const std::size_t frame = record.frames.size();
    Json fields = ParseObject(line);
    if (fields.is_discarded()) {
      error = "frame " + std::to_string(frame) + " is not a JSON object: " + line;
      return false;
    }
    if (frame == 0) record.names = Names(fields);
    for (const std::string& name : Names(fields)) {
      if (std::find(record.names.begin(), record.names.end(), name) == record.names.end()) {
        error = "frame " + std::to_string(frame) + " sets the field \"" + name + "\", which frame 0 has not";
        return false;
      }
    }
    record.frames.push_back(std::move(fields));
  }
  if (static_cast<long long>(record.frames.size()) != frames) {
    error = "not a whole record: frames " + std::to_string(frames) + ", " + std::to_string(record.frames.size()) +
            " frame lines";
    return false;
  }
  return true;
}

}  // namespace

// All lines are parsed before anything is written, so on bad input nothing reaches out. Example:
// {"frame":0,"x":1} then {"frame":1,"x":1} are written as the first object whole and then
// {"frame":1}; a frame where nothing changed is written as {}.
int Record(std::istream& run, std::ostream& out, std::string& error) {
  std::vector<std::string> lines, names, before;
  std::string line;
  for (int frame = 0; std::getline(run, line); ++frame) {
    const Json now = ParseObject(line);
    if (now.is_discarded()) {
      error = "frame " + std::to_string(frame) + " is not a JSON object: " + line;
      return kBadInput;
    }
    if (frame == 0) {
      names = Names(now);
    } else if (Names(now) != names) {
      error = "frame " + std::to_string(frame) + " has the fields \"" + Join(Names(now)) + "\", frame 0 had \"" +
              Join(names) + "\"";
      return kBadInput;
    }
    const std::vector<std::string> values = Values(now);
    Json changed = Json::object();
    std::size_t i = 0;
    for (auto field = now.begin(); field != now.end(); ++field, ++i) {
      // before holds the previous frame's value texts index by index with the names, which the
      // check above keeps in one order.
      if (frame == 0 || values[i] != before[i]) changed[field.key()] = field.value();
    }
    lines.push_back(Text(changed));
    before = values;
  }

  out << "# Golden replay, made by replay_golden record: the run's JSON object of every\n"
         "# presented frame, frame 0 whole, each later frame with only the fields that\n"
         "# changed since the frame before.\n";
  out << "frames " << lines.size() << "\n";
  for (const std::string& frame : lines) out << frame << "\n";
  return kSame;
}

// before starts as empty strings, but the record's frame 0 sets every field, since ReadRecord
// takes the names from it, so those strings are never used as expected values.
int Check(std::istream& recordIn, std::istream& run, std::string& report) {
  Recorded record;
  std::string error;
  if (!ReadRecord(recordIn, record, error)) {
    report = "the golden record: " + error + "\n";
    return kBadInput;
  }

  const std::size_t fieldCount = record.names.size();
  std::vector<std::string> before(fieldCount);
  std::string line, beforeLine;
  std::size_t frame = 0;
  for (; std::getline(run, line); ++frame) {
    // More run lines than record frames is a difference, reported with the first extra line.
    if (frame >= record.frames.size()) {
      report = (record.frames.empty()
                    ? std::string("the golden run has no frames")
                    : "the run goes on past the last golden frame " + std::to_string(record.frames.size() - 1)) +
               ":\n  the run's frame " + std::to_string(frame) + ": " + line + "\n";
      return kDiffers;
    }
    // The run's lines around a difference come along in the report.
    auto around = [&] {
      std::string lines;
      if (frame > 0) lines += "  the run's frame " + std::to_string(frame - 1) + " (matched): " + beforeLine + "\n";
      return lines + "  the run's frame " + std::to_string(frame) + ": " + line + "\n";
    };
    const Json now = ParseObject(line);
    // Together with the key check in the loop below, the count makes the run's names equal the
    // record's, in order.
    if (now.is_discarded() || now.size() != fieldCount) {
      report = "frame " + std::to_string(frame) + ": expected an object with the fields \"" + Join(record.names) +
               "\"\n" + around();
      return kDiffers;
    }

    // What each field should be: the value of the frame before unless the record sets it.
    const Json& set = record.frames[frame];
    const std::vector<std::string> values = Values(now);
    std::string found;
    std::size_t i = 0;
    for (auto field = now.begin(); field != now.end(); ++field, ++i) {
      const std::string& name = record.names[i];
      std::string expected, words;
      if (field.key() != name) {
        words = "the field \"" + name + "\" here, got \"" + field.key() + "\"";
      } else if (const auto listed = set.find(name); listed != set.end()) {
        expected = Text(*listed);
        words = expected + (frame > 0 ? " (changed from " + before[i] + ")" : "") + ", got " + values[i];
      } else {
        expected = before[i];
        words = expected + " (unchanged), got " + values[i];
      }
      // A field passes only when its name is in place and its text equals the expected one; every
      // failing field of the frame is listed, not just the first.
      if (field.key() == name && values[i] == expected) continue;
      found += (found.empty() ? "frame " + std::to_string(frame) + ", field " : "  and field ") + name + ": expected " +
               words + "\n";
    }
    if (!found.empty()) {
      report = found + around();
      return kDiffers;
    }
    // Only a frame that matched becomes before, so the next frame's unlisted fields are expected
    // to equal these values.
    before = values;
    beforeLine = line;
  }
  // Fewer run lines than record frames is a difference too.
  if (frame != record.frames.size()) {
    report = "the run ended after " + std::to_string(frame) + " frames, expected " +
             std::to_string(record.frames.size()) + "\n";
    if (frame > 0) report += "  the run's last frame " + std::to_string(frame - 1) + ": " + beforeLine + "\n";
    return kDiffers;
  }
  return kSame;
}

// Each actual pixel (x, y) is compared with expected (x / scale, y / scale); at scale 2, actual
// (5, 3) maps to expected (2, 1). Testing scale < 1 first keeps the division from being by zero.
// The top byte is masked off on both sides, every differing pixel is counted, and only the first
// in row order is described.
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
  // The count goes in front of the first pixel's description; with no difference, report is left
  // as it was.
  report = std::to_string(differing) + " pixels differ; " + report + "\n";
  return kDiffers;
}

}  // namespace golden
