#include "runner/failure_record.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bridle/platform/temp_dir.hpp"

namespace {

using bridle::runner::read_record;
using bridle::runner::record_path;
using bridle::runner::record_subject;
using bridle::runner::record_text;
using bridle::runner::RecordPlace;

/// An absolute cache directory on this system: Windows' has a drive.
std::string absolute_dir(const std::string& posix) {
  return std::filesystem::path("/").is_absolute() ? posix : "C:" + posix;
}

TEST(FailureRecord, IsKeptInTheBuildTreeOrTheUsersCache) {
  struct Row {
    RecordPlace place;
    /// The record's directory, or none.
    std::optional<std::string> directory;
  };
  const std::vector<Row> rows = {
      {{"/b/tree", {"/p/x"}, absolute_dir("/cache"), "/home/u"}, "/b/tree/.bridle"},
      {{std::nullopt, {"/p/x"}, absolute_dir("/cache"), "/home/u"}, absolute_dir("/cache/bridle")},
      // A relative XDG_CACHE_HOME counts as none.
      {{std::nullopt, {"/p/x"}, "cache", "/home/u"}, "/home/u/.cache/bridle"},
      {{std::nullopt, {"/p/x"}, "", "/home/u"}, "/home/u/.cache/bridle"},
      {{std::nullopt, {"/p/x"}, "", ""}, std::nullopt},
  };
  for (const auto& row : rows) {
    const auto path = record_path(row.place);
    EXPECT_EQ(path.has_value(), row.directory.has_value()) << row.directory.value_or("none");
    if (!path || !row.directory) continue;
    EXPECT_EQ(path->parent_path().generic_string(), *row.directory);
    const std::string file = path->filename().string();
    if (row.place.build_directory) {
      EXPECT_EQ(file, "failed-cases");
    } else {
      EXPECT_EQ(file.size(), 7u + 16u) << file;
      EXPECT_TRUE(file.starts_with("failed-")) << file;
      EXPECT_EQ(file.find_first_not_of("0123456789abcdef", 7), std::string::npos) << file;
    }
  }
}

TEST(FailureRecord, TheSameProgramsInAnyOrderShareARecord) {
  const auto of = [](std::vector<std::string> programs) {
    return record_path({std::nullopt, std::move(programs), absolute_dir("/c"), ""});
  };
  EXPECT_EQ(of({"/p/x", "/p/y"}), of({"/p/y", "/p/x", "/p/y"}));
  EXPECT_NE(of({"/p/x", "/p/y"}), of({"/p/x"}));
  EXPECT_NE(of({"/p/x"}), of({"/p/y"}));
  // Paths are told apart where they join.
  EXPECT_NE(of({"/p/a", "b"}), of({"/p/ab"}));
}

TEST(FailureRecord, WritesOneLinePerProgramAndFailedCase) {
  EXPECT_EQ(record_text({"/p/x", "/p/y"}, {"Suite.Fails", "a \\ name\nover lines\r"}),
            "bridle failed cases 1\n"
            "of /p/x\n"
            "of /p/y\n"
            "failed Suite.Fails\n"
            "failed a \\\\ name\\nover lines\\r\n");
  EXPECT_EQ(record_text({"/b"}, {}), "bridle failed cases 1\nof /b\n");
}

TEST(FailureRecord, ReadsOnlyAWholeRecordOfTheSamePrograms) {
  const std::vector<std::string> subject = {"/p/x", "/p/y"};
  using Names = std::vector<std::string>;
  struct Row {
    std::string_view text;
    std::optional<Names> expected;
  };
  const std::vector<Row> rows = {
      {"bridle failed cases 1\nof /p/x\nof /p/y\nfailed A.B\nfailed a \\\\ b\\nc\\r\n",
       Names{"A.B", "a \\ b\nc\r"}},
      {"bridle failed cases 1\nof /p/x\nof /p/y\n", Names{}},
      // Cut short, of other programs, in another form, or garbled.
      {"bridle failed cases 1\nof /p/x\nof /p/y\nfailed A.B", std::nullopt},
      {"bridle failed cases 1\nof /p/x\nfailed A.B\n", std::nullopt},
      {"bridle failed cases 1\nof /p/x\nof /p/y\nof /p/z\n", std::nullopt},
      {"bridle failed cases 2\nof /p/x\nof /p/y\n", std::nullopt},
      {"bridle failed cases 1\nof /p/x\nfailed A.B\nof /p/y\n", std::nullopt},
      {"bridle failed cases 1\nof /p/x\nof /p/y\nfailed a\\tb\n", std::nullopt},
      {"bridle failed cases 1\nof /p/x\nof /p/y\npassed A.B\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(read_record(row.text, subject), row.expected) << row.text;
}

TEST(FailureRecord, SubjectIsTheBuildTreeOrTheSortedPrograms) {
  EXPECT_EQ(record_subject({"/b/tree", {"/p/x"}, "", ""}), std::vector<std::string>{"/b/tree"});
  EXPECT_EQ(record_subject({std::nullopt, {"/p/y", "/p/x", "/p/y"}, "", ""}),
            (std::vector<std::string>{"/p/x", "/p/y"}));
}

TEST(FailureRecord, SavingReplacesTheRecordWholeAndLeavesNothingBeside) {
  auto directory = bridle::platform::TempDir::create();
  ASSERT_TRUE(directory.has_value());
  const auto path = directory->path() / "made" / "record";
  ASSERT_TRUE(bridle::runner::save_record(path, "first\n").has_value());
  ASSERT_TRUE(bridle::runner::save_record(path, "second\n").has_value());
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "second\n");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
    ++files;
  EXPECT_EQ(files, 1u);
}

}  // namespace
