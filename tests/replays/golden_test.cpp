// The golden records: a run checks against its own record, and every kind of
// change is reported with its first frame and field.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/replay/golden.h"

namespace {

const std::vector<std::string> kRun = {
    R"({"frame":0,"x":144,"walkers":[[-32,1]],"debug":""})",
    R"({"frame":1,"x":145.5,"walkers":[[-31,1]],"debug":"TIME : 0.0"})",
    R"({"frame":2,"x":145.5,"walkers":[[-30,1]],"debug":"TIME : 0.1"})",
    R"({"frame":3,"x":147,"walkers":[[-29,1],[-32,1]],"debug":"TIME : 0.1"})",
};

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string RecordOf(const std::vector<std::string>& run) {
  std::istringstream in(Lines(run));
  std::ostringstream out;
  std::string error;
  EXPECT_EQ(golden::Record(in, out, error), golden::kSame) << error;
  return out.str();
}

int CheckAgainst(const std::string& record, const std::vector<std::string>& run, std::string& report) {
  std::istringstream recordIn(record), runIn(Lines(run));
  return golden::Check(recordIn, runIn, report);
}

TEST(GoldenRecord, ARunMatchesItsOwnRecordAndKeepsOnlyWhatChanged) {
  const std::string record = RecordOf(kRun);
  std::string report;
  EXPECT_EQ(CheckAgainst(record, kRun, report), golden::kSame) << report;
  // Frame 2: the frame number one more (A), x unchanged, the walkers (c) and the debug text (d,
  // which has spaces) as hashes of three characters.
  std::istringstream lines(record);
  std::string line, frame2;
  for (int dataLine = -2; std::getline(lines, line);) {
    if (line[0] == '#') continue;
    if (dataLine++ == 2) frame2 = line;
  }
  ASSERT_EQ(frame2.size(), 9u) << frame2;
  EXPECT_EQ(frame2.substr(0, 2), "Ac") << frame2;
  EXPECT_EQ(frame2[5], 'd') << frame2;
  EXPECT_LT(record.size(), Lines(kRun).size() + 300);
}

TEST(GoldenRecord, EveryChangeNamesItsFirstFrameAndField) {
  struct Case {
    const char* what;
    int frame;
    std::string line;  // replaces that frame of the run
    const char* reportPart;
  };
  const Case cases[] = {
      {"a value due to stay", 2, R"({"frame":2,"x":146,"walkers":[[-30,1]],"debug":"TIME : 0.1"})",
       "frame 2, field x: expected 145.5 (unchanged), got 146"},
      {"a short value written out", 3, R"({"frame":3,"x":148,"walkers":[[-29,1],[-32,1]],"debug":"TIME : 0.1"})",
       "frame 3, field x: expected 147, got 148"},
      {"a count due to grow by one", 1, R"({"frame":5,"x":145.5,"walkers":[[-31,1]],"debug":"TIME : 0.0"})",
       "frame 1, field frame: expected one more than 0, got 5"},
      {"a long value", 2, R"({"frame":2,"x":145.5,"walkers":[[-30,2]],"debug":"TIME : 0.1"})",
       "frame 2, field walkers: expected a new value with the hash"},
      {"a long value due to change that stays", 2, R"({"frame":2,"x":145.5,"walkers":[[-31,1]],"debug":"TIME : 0.1"})",
       "frame 2, field walkers: expected a new value with the hash"},
      {"a text due to stay", 3, R"({"frame":3,"x":147,"walkers":[[-29,1],[-32,1]],"debug":"TIME : 0.2"})",
       "frame 3, field debug: expected \"TIME : 0.1\" (unchanged), got \"TIME : 0.2\""},
      {"two fields", 2, R"({"frame":2,"x":1,"walkers":[[-30,1]],"debug":"TIME : 9.9"})",
       "frame 2, field x: expected 145.5 (unchanged), got 1\n  and field debug:"},
      {"a renamed field", 1, R"({"frame":1,"y":145.5,"walkers":[[-31,1]],"debug":"TIME : 0.0"})",
       "frame 1, field x: expected the field \"x\" here, got \"y\""},
      {"a line that is no object", 1, "TIME : 0.0", "frame 1: expected an object with the fields \"frame x walkers debug\""},
  };
  const std::string record = RecordOf(kRun);
  for (const Case& c : cases) {
    std::vector<std::string> run = kRun;
    run[c.frame] = c.line;
    std::string report;
    EXPECT_EQ(CheckAgainst(record, run, report), golden::kDiffers) << c.what;
    EXPECT_NE(report.find(c.reportPart), std::string::npos) << c.what << ": " << report;
    // The run's lines around the difference come along for a look.
    EXPECT_NE(report.find("the run's frame " + std::to_string(c.frame) + ": " + c.line), std::string::npos)
        << c.what << ": " << report;
    if (c.frame > 0) {
      EXPECT_NE(report.find("(matched): " + kRun[c.frame - 1]), std::string::npos) << c.what << ": " << report;
    }
  }
}

TEST(GoldenRecord, ARunThatEndsEarlyOrGoesOnIsReported) {
  const std::string record = RecordOf(kRun);
  std::string report;
  EXPECT_EQ(CheckAgainst(record, {kRun[0], kRun[1]}, report), golden::kDiffers);
  EXPECT_NE(report.find("the run ended after 2 frames, expected 4"), std::string::npos) << report;
  std::vector<std::string> longer = kRun;
  longer.push_back(R"({"frame":4,"x":147,"walkers":[[-28,1],[-33,1]],"debug":"TIME : 0.1"})");
  EXPECT_EQ(CheckAgainst(record, longer, report), golden::kDiffers);
  EXPECT_NE(report.find("the run goes on past the last golden frame 3"), std::string::npos) << report;
}

TEST(GoldenRecord, ARunWithoutFramesHasARecordToo) {
  const std::string record = RecordOf({});
  std::string report;
  EXPECT_EQ(CheckAgainst(record, {}, report), golden::kSame) << report;
  EXPECT_EQ(CheckAgainst(record, {kRun[0]}, report), golden::kDiffers);
  EXPECT_NE(report.find("the golden run has no frames:\n  the run's frame 0: " + kRun[0]), std::string::npos) << report;
  EXPECT_EQ(CheckAgainst(RecordOf(kRun), {}, report), golden::kDiffers);
  EXPECT_NE(report.find("the run ended after 0 frames, expected 4"), std::string::npos) << report;
}

TEST(GoldenRecord, BrokenRecordsAndRunsAreTurnedDown) {
  std::string report;
  EXPECT_EQ(CheckAgainst("fields frame x\nframes 3\na=0;b=1;\n", kRun, report), golden::kBadInput);
  EXPECT_EQ(CheckAgainst("frames 1\na=0;\n", kRun, report), golden::kBadInput);
  EXPECT_EQ(CheckAgainst("fields frame x walkers debug\nframes 1\nq=0;\n", {kRun[0]}, report), golden::kBadInput);

  std::istringstream mixed(Lines({kRun[0], R"({"frame":1,"y":2,"walkers":[],"debug":""})"}));
  std::ostringstream out;
  std::string error;
  EXPECT_EQ(golden::Record(mixed, out, error), golden::kBadInput);
  EXPECT_NE(error.find("frame 1 has the fields"), std::string::npos) << error;
}

TEST(GoldenRecord, ObjectsKeepNestedArraysAndStringsWhole) {
  std::vector<golden::Field> fields;
  ASSERT_TRUE(golden::ParseObject(R"({"a":"x,]\"y}","b":[[1,2],[3]],"c":-0.5})", fields));
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].text, R"("x,]\"y}")");
  EXPECT_EQ(fields[1].text, "[[1,2],[3]]");
  EXPECT_EQ(fields[2].name, "c");
  EXPECT_EQ(fields[2].text, "-0.5");
  for (const char* bad : {"", "{", R"({"a":1)", R"({"a":[1,2})", R"({"a":1} x)", R"({a:1})", R"({"a":})"}) {
    EXPECT_FALSE(golden::ParseObject(bad, fields)) << bad;
  }
}

TEST(GoldenPictures, PixelExactAtScaleOneAndTwo) {
  const golden::Picture small{2, 2, {0x000000, 0xFFFFFF, 0x102030, 0xFF0000}};
  golden::Picture doubled{4, 4, {}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) doubled.rgb.push_back(small.rgb[(y / 2) * 2 + x / 2]);
  std::string report;
  EXPECT_EQ(golden::ComparePictures(small, small, 1, report), golden::kSame) << report;
  EXPECT_EQ(golden::ComparePictures(small, doubled, 2, report), golden::kSame) << report;

  golden::Picture off = doubled;
  off.rgb[1 * 4 + 3] = 0xFFFFFE;
  off.rgb[3 * 4 + 0] = 0x000000;
  EXPECT_EQ(golden::ComparePictures(small, off, 2, report), golden::kDiffers);
  EXPECT_NE(report.find("2 pixels differ; the first at (3, 1): expected #FFFFFF, got #FFFFFE"), std::string::npos)
      << report;

  EXPECT_EQ(golden::ComparePictures(small, doubled, 1, report), golden::kDiffers);
  EXPECT_NE(report.find("the picture is 4x4, expected 2x2"), std::string::npos) << report;
}

}  // namespace
