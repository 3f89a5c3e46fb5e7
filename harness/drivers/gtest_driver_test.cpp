#include "bridle/harness/drivers/gtest_driver.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "bridle/harness/drivers/driver_test_support.hpp"

namespace {

using bridle::gtest_driver;
using namespace bridle::driver_test;

constexpr std::string_view kListing =
    "Plain.Passes | suite Plain | tests/frameworks/gtest_program.cpp:9\n"
    "Plain.Fails | suite Plain | tests/frameworks/gtest_program.cpp:11\n"
    "Plain.Skips | suite Plain | tests/frameworks/gtest_program.cpp:13\n"
    "Plain.PrintsOnBothStreams | suite Plain | tests/frameworks/gtest_program.cpp:15\n"
    "Plain.FailsTwice | suite Plain | tests/frameworks/gtest_program.cpp:21\n"
    "Typed/0.HasSize | suite Typed/0 | TypeParam = int | tests/frameworks/gtest_program.cpp:34\n"
    "Typed/1.HasSize | suite Typed/1 | TypeParam = char | tests/frameworks/gtest_program.cpp:34\n"
    "Hostile.Aborts | suite Hostile | tests/frameworks/gtest_program.cpp:37\n"
    "Hostile.ExitsWithZero | suite Hostile | tests/frameworks/gtest_program.cpp:39\n"
    "Some/Numbers.IsSmall/0 | suite Some/Numbers | GetParam() = 1 | "
    "tests/frameworks/gtest_program.cpp:27\n"
    "Some/Numbers.IsSmall/1 | suite Some/Numbers | GetParam() = 2 | "
    "tests/frameworks/gtest_program.cpp:27\n"
    "Some/Numbers.IsSmall/2 | suite Some/Numbers | GetParam() = 5 | "
    "tests/frameworks/gtest_program.cpp:27\n";

// Both releases' listings, XML beside text, give every case with its
// position and its parameter note.
TEST(GtestListing, ReadsTheXmlListingWithTheTextsNotes) {
  for (std::string release : {"1.12.1", "1.18.0"}) {
    const bridle::ProgramAnswer answer{testdata("gtest_" + release + ".list.txt"),
                                       testdata("gtest_" + release + ".list.xml")};
    const auto cases = gtest_driver().parse_listing(answer);
    ASSERT_TRUE(cases.has_value()) << cases.error();
    EXPECT_EQ(listing_lines(*cases), kListing) << release;
  }
}

// A release that writes no XML listing still has its cases from the text.
TEST(GtestListing, FallsBackOnTheTextListing) {
  const bridle::ProgramAnswer answer{testdata("gtest_1.12.1.list.txt"), ""};
  const auto cases = gtest_driver().parse_listing(answer);
  ASSERT_TRUE(cases.has_value());
  std::string names;
  for (const auto& listed : *cases) names += bridle::driver_test::listed_line(listed) + "\n";
  EXPECT_EQ(names,
            "Plain.Passes | suite Plain\nPlain.Fails | suite Plain\nPlain.Skips | suite Plain\n"
            "Plain.PrintsOnBothStreams | suite Plain\nPlain.FailsTwice | suite Plain\n"
            "Typed/0.HasSize | suite Typed/0 | TypeParam = int\n"
            "Typed/1.HasSize | suite Typed/1 | TypeParam = char\n"
            "Hostile.Aborts | suite Hostile\nHostile.ExitsWithZero | suite Hostile\n"
            "Some/Numbers.IsSmall/0 | suite Some/Numbers | GetParam() = 1\n"
            "Some/Numbers.IsSmall/1 | suite Some/Numbers | GetParam() = 2\n"
            "Some/Numbers.IsSmall/2 | suite Some/Numbers | GetParam() = 5\n");
}

// A run that shows no position lists by the text alone, which costs
// GoogleTest far less than its XML listing, and gets the same cases in the
// same order, with their suites and parameter notes.
TEST(GtestListing, ListsWithoutPositionsByTheTextAlone) {
  const auto cheap = gtest_driver().listing_command_without_positions("/tmp/list.xml");
  EXPECT_EQ(cheap.arguments, (std::vector<std::string>{"--gtest_list_tests", "--gtest_filter=*"}));
  EXPECT_FALSE(cheap.reports_to_file);
  // GoogleTest would otherwise write a document where GTEST_OUTPUT or
  // XML_OUTPUT_FILE says.
  EXPECT_NE(
      std::ranges::find(cheap.environment, std::pair<std::string, std::string>{"GTEST_OUTPUT", ""}),
      cheap.environment.end());
  EXPECT_TRUE(gtest_driver().listing_command("/tmp/list.xml").reports_to_file);
  for (std::string release : {"1.12.1", "1.18.0"}) {
    const auto text = testdata("gtest_" + release + ".list.txt");
    const auto without = gtest_driver().parse_listing({text, ""});
    auto with = gtest_driver().parse_listing({text, testdata("gtest_" + release + ".list.xml")});
    ASSERT_TRUE(without.has_value() && with.has_value()) << release;
    for (auto& listed : *with) {
      listed.file.clear();
      listed.line = 0;
    }
    EXPECT_EQ(listing_lines(*without), listing_lines(*with)) << release;
  }
}

// A listing cut short (the program died while writing it) is an error, not
// a shorter listing.
TEST(GtestListing, RejectsAnUnfinishedXmlListing) {
  const auto xml = testdata("gtest_1.12.1.list.xml");
  const auto cases = gtest_driver().parse_listing({"", xml.substr(0, xml.size() / 2)});
  EXPECT_FALSE(cases.has_value());
}

TEST(GtestListing, TellsDisabledCases) {
  struct Row {
    std::string_view suite, name;
    bool disabled;
  };
  constexpr Row kRows[] = {
      {"Suite", "Case", false},           {"DISABLED_Suite", "Case", true},
      {"Suite", "DISABLED_Case", true},   {"Prefix/DISABLED_Suite", "Case/0", true},
      {"Suite", "Case_DISABLED_", false}, {"NOT_DISABLED_Suite", "Case", false},
  };
  for (const auto& row : kRows)
    EXPECT_EQ(bridle::gtest_disabled(row.suite, row.name), row.disabled)
        << row.suite << "." << row.name;
}

constexpr std::string_view kRunEvents =
    "started Plain.Passes\n"
    "passed Plain.Passes\n"
    "started Plain.Fails\n"
    "failed Plain.Fails\n"
    "    tests/frameworks/gtest_program.cpp:11: Failure\n"
    "    Expected equality of these values:\n"
    "      3\n"
    "      1 + 1\n"
    "        Which is: 2\n"
    "    one and one\n"
    "started Plain.Skips\n"
    "skipped Plain.Skips\n"
    "    tests/frameworks/gtest_program.cpp:13: Skipped\n"
    "    not here\n"
    "started Plain.PrintsOnBothStreams\n"
    "passed Plain.PrintsOnBothStreams\n"
    "started Plain.FailsTwice\n"
    "failed Plain.FailsTwice\n"
    "    tests/frameworks/gtest_program.cpp:22: Failure\n"
    "    Failed\n"
    "    first\n"
    "    tests/frameworks/gtest_program.cpp:23: Failure\n"
    "    Failed\n"
    "    second\n"
    "started Typed/0.HasSize\n"
    "passed Typed/0.HasSize\n"
    "started Typed/1.HasSize\n"
    "passed Typed/1.HasSize\n"
    "started Some/Numbers.IsSmall/0\n"
    "passed Some/Numbers.IsSmall/0\n"
    "started Some/Numbers.IsSmall/1\n"
    "passed Some/Numbers.IsSmall/1\n"
    "started Some/Numbers.IsSmall/2\n"
    "failed Some/Numbers.IsSmall/2\n"
    "    tests/frameworks/gtest_program.cpp:27: Failure\n"
    "    Expected: (GetParam()) < (3), actual: 5 vs 3\n";

// Every case's start and end as GoogleTest printed them, however the stream
// is cut; the summary's lines of failed cases end nothing.
TEST(GtestReporter, ReadsEveryCaseOfARunInAnyChunks) {
  const auto stream = testdata("gtest_1.12.1.run.txt");
  for (const auto chunk : kChunkSizes)
    EXPECT_EQ(read_in_chunks(gtest_driver(), stream, chunk), kRunEvents) << chunk;
}

// 1.18 prints a blank line after each failure, which stays between two.
TEST(GtestReporter, ReadsTheLatestReleasesRun) {
  std::string expected{kRunEvents};
  const std::string first = "    first\n";
  expected.insert(expected.find(first) + first.size(), "\n");
  EXPECT_EQ(read_in_chunks(gtest_driver(), testdata("gtest_1.18.0.run.txt"), 5), expected);
}

// A case that ended its process started and never ended.
TEST(GtestReporter, LeavesTheCaseThatExitedRunning) {
  for (std::string release : {"1.12.1", "1.18.0"}) {
    EXPECT_EQ(read_in_chunks(gtest_driver(), testdata("gtest_" + release + ".exits.txt"), 3),
              "started Plain.Passes\npassed Plain.Passes\nstarted Plain.Fails\nfailed Plain.Fails\n"
              "    tests/frameworks/gtest_program.cpp:11: Failure\n"
              "    Expected equality of these values:\n      3\n      1 + 1\n        Which is: 2\n"
              "    one and one\n"
              "started Hostile.ExitsWithZero\nrunning Hostile.ExitsWithZero\n")
        << release;
  }
}

// What a case prints shares the stream: a marker after text with no line
// feed still ends the case, a longer name ends nothing, the last line ends
// its case without its line feed, and a failure with no account of
// GoogleTest's keeps what the case printed.
TEST(GtestReporter, FindsMarkersAfterACasesOwnOutput) {
  constexpr std::string_view kStream =
      "[ RUN      ] A.B\n"
      "half a line[       OK ] A.B (0 ms)\n"
      "[ RUN      ] A.C\n"
      "printed\n"
      "[  FAILED  ] A.C (1 ms)\n"
      "[ RUN      ] A.D\r\n"
      "[  SKIPPED ] A.D (0 ms)\r\n"
      "[  FAILED  ] A.C\n"
      "[ RUN      ] A.E\n"
      "[       OK ] A.EE (0 ms)\n"
      "[       OK ] A.E (0 ms)";
  EXPECT_EQ(
      read_in_chunks(gtest_driver(), kStream, 4),
      "started A.B\npassed A.B\nstarted A.C\nfailed A.C\n    printed\nstarted A.D\nskipped A.D\n"
      "started A.E\npassed A.E\n");
}

TEST(GtestBatch, SelectsTheBatchByExactNames) {
  const auto cases = gtest_driver().parse_listing(
      {testdata("gtest_1.12.1.list.txt"), testdata("gtest_1.12.1.list.xml")});
  ASSERT_TRUE(cases.has_value());
  const auto batch = gtest_driver().batch_command({*cases, 4, 3}, "ignored");
  EXPECT_EQ(
      batch.arguments,
      (std::vector<std::string>{
          "--gtest_color=no", "--gtest_filter=Plain.FailsTwice:Typed/0.HasSize:Typed/1.HasSize"}));
  EXPECT_FALSE(batch.reports_to_file);
  const auto whole = gtest_driver().batch_command({*cases, 0, cases->size()}, "ignored");
  EXPECT_EQ(whole.arguments[1], "--gtest_filter=*");
  // Variables that would shard, repeat, shuffle or shorten the run are off.
  const std::vector<std::pair<std::string, std::string>> neutral = {
      {"GTEST_BRIEF", "0"},           {"GTEST_COLOR", "no"},
      {"GTEST_REPEAT", "1"},          {"GTEST_SHUFFLE", "0"},
      {"GTEST_FAIL_FAST", "0"},       {"GTEST_TOTAL_SHARDS", "1"},
      {"GTEST_SHARD_INDEX", "0"},     {"GTEST_ALSO_RUN_DISABLED_TESTS", "0"},
      {"GTEST_BREAK_ON_FAILURE", "0"}};
  EXPECT_EQ(batch.environment, neutral);
}

// A test suite's cases share a process, for its SetUpTestSuite.
TEST(GtestBatch, KeepsATestSuiteInOneProcess) {
  const auto cases = gtest_driver().parse_listing({testdata("gtest_1.12.1.list.txt"), ""});
  ASSERT_TRUE(cases.has_value());
  std::string together;
  for (std::size_t i = 1; i < cases->size(); ++i)
    together += gtest_driver().shares_process((*cases)[i - 1], (*cases)[i]) ? '=' : '|';
  EXPECT_EQ(together, "====|||=|==");
}

TEST(GtestBatch, LeavesDisabledCasesOut) {
  const std::vector<bridle::ListedCase> cases = {named("A.B"), named("A.DISABLED_C", false),
                                                 named("A.D"), named("E.F")};
  EXPECT_EQ(gtest_driver().batch_command({cases, 0, 3}, "").arguments[1], "--gtest_filter=A.B:A.D");
}

// A disabled case the run asks for (it includes ignored cases) runs beside
// GoogleTest's flag, and a wildcard then stands only where every disabled
// case of the listing is asked for.
TEST(GtestBatch, RunsDisabledCasesAskedFor) {
  struct Row {
    std::vector<bridle::ListedCase> listing;
    std::size_t first, count;
    std::vector<std::string> arguments;
  };
  const std::vector<Row> rows = {
      {{named("A.B"), named("A.DISABLED_C"), named("D.E")},
       0,
       2,
       {"--gtest_color=no", "--gtest_filter=A.B:A.DISABLED_C", "--gtest_also_run_disabled_tests"}},
      {{named("A.B"), named("DISABLED_F.G")},
       0,
       2,
       {"--gtest_color=no", "--gtest_filter=*", "--gtest_also_run_disabled_tests"}},
      {{named("A.B"), named("A.DISABLED_C"), named("A.DISABLED_H", false)},
       0,
       3,
       {"--gtest_color=no", "--gtest_filter=A.B:A.DISABLED_C", "--gtest_also_run_disabled_tests"}},
      {{named("P/DISABLED_T.H/0"), named("P/T.H/1", false)},
       0,
       1,
       {"--gtest_color=no", "--gtest_filter=P/DISABLED_T.H/0", "--gtest_also_run_disabled_tests"}},
      {{named("A.B"), named("A.DISABLED_C", false)},
       0,
       2,
       {"--gtest_color=no", "--gtest_filter=*"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.listing.front().name);
    EXPECT_EQ(gtest_driver().batch_command({row.listing, row.first, row.count}, "").arguments,
              row.arguments);
  }
}

}  // namespace
