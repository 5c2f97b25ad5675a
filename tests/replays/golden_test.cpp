// The golden records: a run checks against its own record, the record keeps
// every change in full, and every kind of change is reported with its first
// frame and field.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/replay/golden.h"

namespace {

// Four frames that each change something: x stays 145.5 from frame 1 to frame 2, and debug stays
// "TIME : 0.1" from frame 2 to frame 3, so the record leaves those two fields out of those frames.
const std::vector<std::string> kRun = {
    R"({"frame":0,"x":144,"walkers":[[-32,1]],"debug":""})",
    R"({"frame":1,"x":145.5,"walkers":[[-31,1]],"debug":"TIME : 0.0"})",
    R"({"frame":2,"x":145.5,"walkers":[[-30,1]],"debug":"TIME : 0.1"})",
    R"({"frame":3,"x":147,"walkers":[[-29,1],[-32,1]],"debug":"TIME : 0.1"})",
};

// Puts a newline after every line, so an empty run becomes empty text, which is the input of a run
// with no frames.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Returns what golden::Record wrote. A run that cannot be recorded fails the test with Record's
// error, and whatever output Record had already written is still returned.
std::string RecordOf(const std::vector<std::string>& run) {
  std::istringstream in(Lines(run));
  std::ostringstream out;
  std::string error;
  EXPECT_EQ(golden::Record(in, out, error), golden::kSame) << error;
  return out.str();
}

// Feeds the record and the run to golden::Check as streams and returns its code: kSame, kDiffers
// or kBadInput in these tests.
int CheckAgainst(const std::string& record, const std::vector<std::string>& run, std::string& report) {
  std::istringstream recordIn(record), runIn(Lines(run));
  return golden::Check(recordIn, runIn, report);
}

// The record's frame lines, without the header.
std::vector<std::string> FrameLines(const std::string& record) {
  // rfind(..., 0) only matches at position 0, so it tests for the prefix "frames ". Every line up
  // to and including the header is skipped and every line after it is kept; a record without that
  // line gives no frames.
  std::istringstream lines(record);
  std::vector<std::string> frames;
  std::string line;
  while (std::getline(lines, line) && line.rfind("frames ", 0) != 0) {
  }
  while (std::getline(lines, line)) frames.push_back(line);
  return frames;
}

// Frame 2 drops x, since 145.5 is frame 1's value, and frame 3 drops debug; frame 0 keeps every
// field, because nothing comes before it.
TEST(GoldenRecord, ARunMatchesItsOwnRecordWhichKeepsWhatChangedInFull) {
  const std::string record = RecordOf(kRun);
  std::string report;
  EXPECT_EQ(CheckAgainst(record, kRun, report), golden::kSame) << report;
  // The leading newline makes sure the count line follows an earlier line of the record and is not
  // a prefix of another line.
  EXPECT_NE(record.find("\nframes 4\n"), std::string::npos) << record;
  const std::vector<std::string> expected = {
      R"({"frame":0,"x":144,"walkers":[[-32,1]],"debug":""})",
      R"({"frame":1,"x":145.5,"walkers":[[-31,1]],"debug":"TIME : 0.0"})",
      R"({"frame":2,"walkers":[[-30,1]],"debug":"TIME : 0.1"})",
      R"({"frame":3,"x":147,"walkers":[[-29,1],[-32,1]]})",
  };
  EXPECT_EQ(FrameLines(record), expected) << record;

  // Values compare, not their spelling: other spacing and escapes match too.
  std::vector<std::string> respaced = kRun;
  respaced[2] = R"({ "frame": 2, "x": 145.5, "walkers": [ [-30, 1] ], "debug": "TIME : 0\u002e1" })";
  EXPECT_EQ(CheckAgainst(record, respaced, report), golden::kSame) << report;
}

// "(unchanged)" marks a field the record left out of that frame, which therefore carries the
// earlier value; "(changed from V)" marks one the record set anew, with V the frame before's
// value.
TEST(GoldenRecord, EveryChangeNamesItsFirstFrameAndField) {
  struct Case {
    const char* what;
    int frame;
    std::string line;  // replaces that frame of the run
    const char* reportPart;
  };
  // A case whose expected value was written in an earlier frame reports that value, such as 145.5
  // for x in frame 2, because the record skips unchanged fields.
  const Case cases[] = {
      {"a value due to stay", 2, R"({"frame":2,"x":146,"walkers":[[-30,1]],"debug":"TIME : 0.1"})",
       "frame 2, field x: expected 145.5 (unchanged), got 146\n"},
      {"a value due to change to another", 3, R"({"frame":3,"x":148,"walkers":[[-29,1],[-32,1]],"debug":"TIME : 0.1"})",
       "frame 3, field x: expected 147 (changed from 145.5), got 148\n"},
      {"a value due to change that stays", 3,
       R"({"frame":3,"x":145.5,"walkers":[[-29,1],[-32,1]],"debug":"TIME : 0.1"})",
       "frame 3, field x: expected 147 (changed from 145.5), got 145.5\n"},
      {"a frame count that skips", 1, R"({"frame":5,"x":145.5,"walkers":[[-31,1]],"debug":"TIME : 0.0"})",
       "frame 1, field frame: expected 1 (changed from 0), got 5\n"},
      {"a long value, in full", 2, R"({"frame":2,"x":145.5,"walkers":[[-30,2]],"debug":"TIME : 0.1"})",
       "frame 2, field walkers: expected [[-30,1]] (changed from [[-31,1]]), got [[-30,2]]\n"},
      {"a long value due to change that stays", 2, R"({"frame":2,"x":145.5,"walkers":[[-31,1]],"debug":"TIME : 0.1"})",
       "frame 2, field walkers: expected [[-30,1]] (changed from [[-31,1]]), got [[-31,1]]\n"},
      {"a whole number that became a double", 0, R"({"frame":0,"x":144.0,"walkers":[[-32,1]],"debug":""})",
       "frame 0, field x: expected 144, got 144.0\n"},
      {"the first frame", 0, R"({"frame":0,"x":144,"walkers":[[-32,1]],"debug":"TIME"})",
       "frame 0, field debug: expected \"\", got \"TIME\"\n"},
      {"a text due to stay", 3, R"({"frame":3,"x":147,"walkers":[[-29,1],[-32,1]],"debug":"TIME : 0.2"})",
       "frame 3, field debug: expected \"TIME : 0.1\" (unchanged), got \"TIME : 0.2\"\n"},
      {"two fields", 2, R"({"frame":2,"x":1,"walkers":[[-30,1]],"debug":"TIME : 9.9"})",
       "frame 2, field x: expected 145.5 (unchanged), got 1\n"
       "  and field debug: expected \"TIME : 0.1\" (changed from \"TIME : 0.0\"), got \"TIME : 9.9\"\n"},
      {"a renamed field", 1, R"({"frame":1,"y":145.5,"walkers":[[-31,1]],"debug":"TIME : 0.0"})",
       "frame 1, field x: expected the field \"x\" here, got \"y\"\n"},
      {"a field too many", 1, R"({"frame":1,"x":145.5,"walkers":[[-31,1]],"debug":"TIME : 0.0","y":0})",
       "frame 1: expected an object with the fields \"frame x walkers debug\"\n"},
      {"a line that is no object", 1, "TIME : 0.0",
       "frame 1: expected an object with the fields \"frame x walkers debug\""},
  };
  // One record of the untouched run serves every case; only the run changes.
  const std::string record = RecordOf(kRun);
  for (const Case& c : cases) {
    // Each case swaps exactly one frame, so c.frame is the first difference Check can meet.
    std::vector<std::string> run = kRun;
    run[c.frame] = c.line;
    std::string report;
    // The report may hold more than the matched text; only the presence of the expected part is
    // checked.
    EXPECT_EQ(CheckAgainst(record, run, report), golden::kDiffers) << c.what;
    EXPECT_NE(report.find(c.reportPart), std::string::npos) << c.what << ": " << report;
    // The run's lines around the difference come along for a look.
    EXPECT_NE(report.find("the run's frame " + std::to_string(c.frame) + ": " + c.line + "\n"), std::string::npos)
        << c.what << ": " << report;
    // Frame 0 has no frame before it, so only later frames look for the previous line marked as
    // matched.
    if (c.frame > 0) {
      EXPECT_NE(report.find("the run's frame " + std::to_string(c.frame - 1) + " (matched): " + kRun[c.frame - 1]),
                std::string::npos)
          << c.what << ": " << report;
    }
  }
}

// A run that is too short is reported with its frame count and its last frame; a run that is too
// long is reported with its first extra frame, 4, after the golden frame 3.
TEST(GoldenRecord, ARunThatEndsEarlyOrGoesOnIsReported) {
  const std::string record = RecordOf(kRun);
  std::string report;
  // Two frames against four recorded ones: the report names frame 1, the last one the run has.
  EXPECT_EQ(CheckAgainst(record, {kRun[0], kRun[1]}, report), golden::kDiffers);
  EXPECT_NE(report.find("the run ended after 2 frames, expected 4\n  the run's last frame 1: " + kRun[1]),
            std::string::npos)
      << report;
  std::vector<std::string> longer = kRun;
  longer.push_back(R"({"frame":4,"x":147,"walkers":[[-28,1],[-33,1]],"debug":"TIME : 0.1"})");
  EXPECT_EQ(CheckAgainst(record, longer, report), golden::kDiffers);
  EXPECT_NE(report.find("the run goes on past the last golden frame 3:\n  the run's frame 4: " + longer[4]),
            std::string::npos)
      << report;
}

// A run of no frames still records: the empty run matches its own record, and any frame beyond it
// differs.
TEST(GoldenRecord, ARunWithoutFramesHasARecordToo) {
  const std::string record = RecordOf({});
  std::string report;
  EXPECT_EQ(CheckAgainst(record, {}, report), golden::kSame) << report;
  EXPECT_EQ(CheckAgainst(record, {kRun[0]}, report), golden::kDiffers);
  EXPECT_NE(report.find("the golden run has no frames:\n  the run's frame 0: " + kRun[0]), std::string::npos) << report;
  // The reverse case: a four-frame record against a run that gives nothing.
  EXPECT_EQ(CheckAgainst(RecordOf(kRun), {}, report), golden::kDiffers);
  EXPECT_NE(report.find("the run ended after 0 frames, expected 4"), std::string::npos) << report;
}

// Each broken record is checked against the same one-frame run, so kBadInput comes from the record
// alone, and every reason is prefixed with "the golden record: ".
TEST(GoldenRecord, BrokenRecordsAreTurnedDown) {
  struct Case {
    const char* what;
    const char* record;
    const char* reportPart;
  };
  const Case cases[] = {
      {"no frames line", "# a comment\n{\"frame\":0}\n", "no \"frames N\" line"},
      {"an empty record", "", "no \"frames N\" line"},
      {"a frames line that is no count", "frames four\n", "no \"frames N\" line"},
      {"more after the count", "frames 1 2\n{\"frame\":0}\n", "no \"frames N\" line"},
      {"fewer lines than frames", "frames 3\n{\"frame\":0}\n{\"frame\":1}\n",
       "not a whole record: frames 3, 2 frame lines"},
      {"more lines than frames", "frames 1\n{\"frame\":0}\n{\"frame\":1}\n",
       "not a whole record: frames 1, 2 frame lines"},
      {"a line cut short", "frames 2\n{\"frame\":0}\n{\"frame\":\n", "frame 1 is not a JSON object: {\"frame\":"},
      {"a line that is no object", "frames 1\n[0]\n", "frame 0 is not a JSON object: [0]"},
      {"a field frame 0 has not", "frames 2\n{\"frame\":0,\"x\":1}\n{\"frame\":1,\"q\":1}\n",
       "frame 1 sets the field \"q\", which frame 0 has not"},
  };
  for (const Case& c : cases) {
    std::string report;
    // The run's single frame never decides the outcome here, because the record is turned down
    // before any frame compares.
    EXPECT_EQ(CheckAgainst(c.record, {R"({"frame":0,"x":1})"}, report), golden::kBadInput) << c.what;
    EXPECT_NE(report.find(std::string("the golden record: ") + c.reportPart), std::string::npos)
        << c.what << ": " << report;
  }
}

// Record turns down a run whose field names differ from frame 0's, or a line that is not a JSON
// object, and its error names the frame at fault.
TEST(GoldenRecord, RunsThatCannotBeRecordedAreTurnedDown) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{kRun[0], R"({"frame":1,"y":2,"walkers":[],"debug":""})"},
       "frame 1 has the fields \"frame y walkers debug\", frame 0 had \"frame x walkers debug\""},
      {{kRun[0], kRun[1], "TIME : 0.1"}, "frame 2 is not a JSON object: TIME : 0.1"},
      {{"[1,2]"}, "frame 0 is not a JSON object: [1,2]"},
  };
  // Each case gets fresh streams and a fresh error string, so no text is carried over from the
  // case before.
  for (const auto& [run, errorPart] : cases) {
    std::istringstream in(Lines(run));
    std::ostringstream out;
    std::string error;
    EXPECT_EQ(golden::Record(in, out, error), golden::kBadInput) << errorPart;
    EXPECT_NE(error.find(errorPart), std::string::npos) << error;
  }
}

// Strings with JSON's own marks in them and nested arrays come through whole,
// and a byte above 0x7F (a code point below 0x100) stays a \u escape, so the
// record is plain ASCII.
TEST(GoldenRecord, StringsAndNestedValuesComeThroughWhole) {
  // Commas, brackets and escaped quotes sit inside the string; a splitter working on raw text
  // instead of parsed JSON would cut the line there.
  const std::vector<std::string> run = {
      R"({"a":"x,]\"y}","b":[[1,2],[3]]})",
      R"({"a":"x,]\"y}\u0082","b":[[1,2],[3]]})",
      R"({"a":"x,]\"y}\u0082","b":[[1,2],[3,4]]})",
  };
  const std::string record = RecordOf(run);
  // Frame 1 keeps only a, since b is unchanged, and frame 2 keeps only b, whose inner [3] became
  // [3,4].
  const std::vector<std::string> expected = {run[0], R"({"a":"x,]\"y}\u0082"})", R"({"b":[[1,2],[3,4]]})"};
  EXPECT_EQ(FrameLines(record), expected) << record;
  std::string report;
  EXPECT_EQ(CheckAgainst(record, run, report), golden::kSame) << report;
  std::vector<std::string> changed = run;
  // The string differs from the recorded one only in its last code point, and the report keeps
  // both values in their escaped form.
  changed[2] = R"({"a":"x,]\"y}\u0083","b":[[1,2],[3,4]]})";
  EXPECT_EQ(CheckAgainst(record, changed, report), golden::kDiffers);
  EXPECT_NE(report.find(R"(frame 2, field a: expected "x,]\"y}\u0082" (unchanged), got "x,]\"y}\u0083")"),
            std::string::npos)
      << report;
}

// ComparePictures takes the expected picture, the captured one and a scale; at scale 2 each
// expected pixel must fill a 2x2 block of the capture.
TEST(GoldenPictures, PixelExactAtScaleOneAndTwo) {
  const golden::Picture small{2, 2, {0x000000, 0xFFFFFF, 0x102030, 0xFF0000}};
  golden::Picture doubled{4, 4, {}};
  // Pixel (x, y) copies small[(y/2)*2 + x/2]. For example, (3, 1) takes small[1], which is
  // 0xFFFFFF.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) doubled.rgb.push_back(small.rgb[(y / 2) * 2 + x / 2]);
  std::string report;
  EXPECT_EQ(golden::ComparePictures(small, small, 1, report), golden::kSame) << report;
  EXPECT_EQ(golden::ComparePictures(small, doubled, 2, report), golden::kSame) << report;

  golden::Picture off = doubled;
  // The two changes are (3, 1), from 0xFFFFFF to 0xFFFFFE, and (0, 3), from small[2], 0x102030, to
  // 0x000000; scanning row by row, (3, 1) comes first.
  off.rgb[1 * 4 + 3] = 0xFFFFFE;
  off.rgb[3 * 4 + 0] = 0x000000;
  EXPECT_EQ(golden::ComparePictures(small, off, 2, report), golden::kDiffers);
  EXPECT_NE(report.find("2 pixels differ; the first at (3, 1): expected #FFFFFF, got #FFFFFE"), std::string::npos)
      << report;

  // At scale 1 the 4x4 capture is the wrong size for a 2x2 picture, and that is reported.
  EXPECT_EQ(golden::ComparePictures(small, doubled, 1, report), golden::kDiffers);
  EXPECT_NE(report.find("the picture is 4x4, expected 2x2"), std::string::npos) << report;
}

}  // namespace
