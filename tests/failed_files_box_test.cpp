// The text of the box that names the broken data files to a player who cannot
// see stderr, and how many files the record keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/failed_files_box.h"
#include "platform/shared/data_file.h"

namespace {

// One box: the failures still on record, how many more were dropped from it, and the exact text
// expected.
struct TextCase {
  const char* name;
  std::vector<data_file::Failure> failures;
  int untold;
  const char* text;
};
// Lets gtest name a failing parameter by its case name instead of dumping the struct's bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class FailedFilesBox : public testing::TestWithParam<TextCase> {};

TEST_P(FailedFilesBox, NamesEachFileWithItsReasonAndSaysTheGamePlaysOn) {
  EXPECT_EQ(FailedFilesText(GetParam().failures, GetParam().untold), GetParam().text);
}

// One failure takes the singular wording and two the plural; a nonzero untold count adds an "and N
// more" line and the plural wording even with one file listed.
INSTANTIATE_TEST_SUITE_P(
    Texts, FailedFilesBox,
    testing::Values(TextCase{"OneFile",
                             {{"./chara.png", "truncated (libpng: read beyond end of data)"}},
                             0,
                             "A data file could not be loaded:\n\n"
                             "./chara.png: truncated (libpng: read beyond end of data)\n\n"
                             "The game plays on without it."},
                    TextCase{"TwoFiles",
                             {{"./back.png", "No such file or directory"}, {"./chara2.png", "Is a directory"}},
                             0,
                             "Some data files could not be loaded:\n\n"
                             "./back.png: No such file or directory\n./chara2.png: Is a directory\n\n"
                             "The game plays on without them."},
                    TextCase{"MoreThanKept",
                             {{"a.png", "the file is empty"}},
                             2,
                             "Some data files could not be loaded:\n\na.png: the file is empty\nand 2 more\n\n"
                             "The game plays on without them."}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// A game that loads its pictures again and again (the tests' do) keeps no more.
TEST(FailureRecord, KeepsTheFirstFilesAndCountsTheRest) {
  // Empties whatever earlier tests left on record, discarding its count, so this test starts from
  // none.
  data_file::TakeFailures(nullptr);
  // Every failure must still be printed once the record is full, so stderr is caught and measured.
  testing::internal::CaptureStderr();
  for (int i = 0; i < data_file::kKeptFailures + 3; ++i) data_file::TellFailure("picture", "x.png", "broken");
  const std::string said = testing::internal::GetCapturedStderr();
  // Each call prints one line of the same length, so the total size shows all kKeptFailures + 3
  // were printed.
  EXPECT_EQ(said.size(),
            (data_file::kKeptFailures + 3) * std::string("VARDOMINE: cannot load picture x.png: broken\n").size());
  int untold = 0;
  // The record holds the first kKeptFailures and counts the 3 past them as untold.
  EXPECT_EQ(data_file::TakeFailures(&untold).size(), static_cast<std::size_t>(data_file::kKeptFailures));
  EXPECT_EQ(untold, 3);
}

}  // namespace
