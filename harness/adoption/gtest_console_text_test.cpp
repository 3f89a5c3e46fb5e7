#include "bridle/harness/adoption/gtest_console_text.hpp"

#include <gtest/gtest.h>

namespace bridle::adoption {
namespace {

const ConsoleStyle kPlain{false, true, false};
const ConsoleStyle kUntimed{false, false, false};
const ConsoleStyle kColoured{true, true, false};
const ConsoleStyle kBrief{false, true, true};

TEST(GoogleTestConsoleText, CountsTakeGoogleTestsPlurals) {
  EXPECT_EQ(test_count_text(0), "0 tests");
  EXPECT_EQ(test_count_text(1), "1 test");
  EXPECT_EQ(test_count_text(48), "48 tests");
  EXPECT_EQ(suite_count_text(1), "1 test suite");
  EXPECT_EQ(suite_count_text(13), "13 test suites");
}

TEST(GoogleTestConsoleText, ColourFollowsTheFlagTheTerminalAndTerm) {
  struct Row {
    std::string_view flag;
    bool terminal;
    std::optional<std::string_view> term;
    bool colour;
  };
  const Row rows[] = {
      {"auto", true, "xterm-256color", true},
      {"AUTO", true, "tmux", true},
      {"auto", true, "dumb", false},
      {"auto", true, std::nullopt, false},
      {"auto", false, "xterm", false},
      {"yes", false, std::nullopt, true},
      {"True", false, std::nullopt, true},
      {"t", false, std::nullopt, true},
      {"1", false, std::nullopt, true},
      {"no", true, "xterm", false},
      {"0", true, "xterm", false},
      {"maybe", true, "xterm", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(googletest_colours(row.flag, row.terminal, row.term), row.colour)
        << row.flag << " " << row.terminal << " " << row.term.value_or("(unset)");
  }
  EXPECT_EQ(painted("[ RUN      ] ", ConsoleColour::green, true), "\033[0;32m[ RUN      ] \033[m");
  EXPECT_EQ(painted("[  FAILED  ] ", ConsoleColour::red, true), "\033[0;31m[  FAILED  ] \033[m");
  EXPECT_EQ(painted("x", ConsoleColour::yellow, false), "x");
}

TEST(GoogleTestConsoleText, EndLinesSayHowEachTestEnded) {
  struct Row {
    TestEnd end;
    std::string_view comment;
    std::int64_t ms;
    ConsoleStyle style;
    std::string line;
  };
  const Row rows[] = {
      {TestEnd::passed, "", 3, kPlain, "[       OK ] Suite.Name (3 ms)\n"},
      {TestEnd::passed, ", where GetParam() = 1", 0, kPlain, "[       OK ] Suite.Name (0 ms)\n"},
      {TestEnd::skipped, ", where GetParam() = 1", 12, kPlain, "[  SKIPPED ] Suite.Name (12 ms)\n"},
      {TestEnd::failed, ", where TypeParam = int", 7, kPlain,
       "[  FAILED  ] Suite.Name, where TypeParam = int (7 ms)\n"},
      {TestEnd::failed, "", 7, kUntimed, "[  FAILED  ] Suite.Name\n"},
      {TestEnd::passed, "", 1, kColoured, "\033[0;32m[       OK ] \033[mSuite.Name (1 ms)\n"},
      {TestEnd::skipped, "", 1, kColoured, "\033[0;32m[  SKIPPED ] \033[mSuite.Name (1 ms)\n"},
      {TestEnd::failed, "", 1, kColoured, "\033[0;31m[  FAILED  ] \033[mSuite.Name (1 ms)\n"},
  };
  for (const Row& row : rows) {
    CaseBlock block;
    block.name = "Suite.Name";
    block.end = row.end;
    block.comment = row.comment;
    block.elapsed_ms = row.ms;
    EXPECT_EQ(end_line(block, row.style), row.line);
  }
  EXPECT_EQ(parameter_comment("int", "5"), ", where TypeParam = int and GetParam() = 5");
  EXPECT_EQ(parameter_comment(std::nullopt, "\"a\""), ", where GetParam() = \"a\"");
  EXPECT_EQ(parameter_comment(std::nullopt, std::nullopt), "");
}

TEST(GoogleTestConsoleText, ABlockHoldsWhatTheCasePrintedThenHowItEnded) {
  CaseBlock block;
  block.name = "Misbehaving.Crash";
  block.end = TestEnd::failed;
  block.printed = "before the crash\n";
  block.harness_says = "the process was killed by signal 11 (SIGSEGV) while this case ran";
  block.file = "crash_test.cc";
  block.line = 11;
  block.elapsed_ms = 2;
  const std::string crashed =
      "before the crash\ncrash_test.cc:11: Failure\n"
      "the process was killed by signal 11 (SIGSEGV) while this case ran\n"
      "[  FAILED  ] Misbehaving.Crash (2 ms)\n";
  EXPECT_EQ(block_body(block, kPlain), crashed);
  EXPECT_EQ(block_body(block, kBrief), crashed);
  block.end = TestEnd::passed;
  block.harness_says = "";
  block.printed = "no line end";
  EXPECT_EQ(block_body(block, kPlain), "no line end[       OK ] Misbehaving.Crash (2 ms)\n");
  EXPECT_EQ(block_body(block, kBrief), "no line end");
  EXPECT_EQ(failure_text("", -1, "outside"), "unknown file: Failure\noutside\n");
  EXPECT_EQ(skipped_after_failure_block("IsPrimeTest.Positive", "sample1_unittest.cc", 130, kPlain),
            "[ RUN      ] IsPrimeTest.Positive\nsample1_unittest.cc:130: Skipped\n\n"
            "[  SKIPPED ] IsPrimeTest.Positive (0 ms)\n");
  EXPECT_EQ(skipped_after_failure_block("IsPrimeTest.Positive", "a.cc", 1, kBrief), "");
  EXPECT_EQ(failure_text("a.cc", -1, "m"), "a.cc: Failure\nm\n");
}

TEST(GoogleTestConsoleText, SuitesOpenWithTheirCountAndCloseWithTheirTime) {
  EXPECT_EQ(suite_start_line(1, "FactorialTest", std::nullopt, kPlain),
            "[----------] 1 test from FactorialTest\n");
  EXPECT_EQ(suite_start_line(3, "PrimeTableTest/0", "OnTheFlyPrimeTable", kPlain),
            "[----------] 3 tests from PrimeTableTest/0, where TypeParam = OnTheFlyPrimeTable\n");
  EXPECT_EQ(suite_end_line(3, "FactorialTest", 4, kPlain),
            "[----------] 3 tests from FactorialTest (4 ms total)\n\n");
  EXPECT_EQ(suite_end_line(3, "FactorialTest", 4, kUntimed), "");
  EXPECT_EQ(disabled_line("Checks.DISABLED_NotRun", kPlain),
            "[ DISABLED ] Checks.DISABLED_NotRun\n");
}

TEST(GoogleTestConsoleText, TheRunOpensWithItsNotesAndCounts) {
  struct Row {
    RunStart start;
    ConsoleStyle style;
    std::string text;
  };
  const Row rows[] = {
      {{std::nullopt, true, "*", std::nullopt, std::nullopt, std::nullopt, 48, 13},
       kPlain,
       "[==========] Running 48 tests from 13 test suites.\n"
       "[----------] Global test environment set-up.\n"},
      {{1, true, "*", std::nullopt, std::nullopt, std::nullopt, 2, 1},
       kPlain,
       "\nRepeating all tests (iteration 1) . . .\n\n"
       "[==========] Running 2 tests from 1 test suite.\n"
       "[----------] Global test environment set-up.\n"},
      {{2, false, "*", std::nullopt, std::nullopt, std::nullopt, 2, 1},
       kPlain,
       "\nRepeating all tests (iteration 2) . . .\n\n"
       "[==========] Running 2 tests from 1 test suite.\n"},
      {{std::nullopt, true, "Factorial*", std::nullopt, std::nullopt, 42, 1, 1},
       kPlain,
       "Note: Google Test filter = Factorial*\n"
       "Note: Randomizing tests' orders with a seed of 42 .\n"
       "[==========] Running 1 test from 1 test suite.\n"
       "[----------] Global test environment set-up.\n"},
      {{std::nullopt, true, "None", std::nullopt, std::nullopt, std::nullopt, 0, 0},
       kColoured,
       "\033[0;33mNote: Google Test filter = None\n\033[m"
       "\033[0;32m[==========] \033[mRunning 0 tests from 0 test suites.\n"},
      {{1, true, "*", std::nullopt, std::nullopt, std::nullopt, 48, 13}, kBrief, ""},
  };
  for (const Row& row : rows) EXPECT_EQ(run_start_text(row.start, row.style), row.text);
}

TEST(GoogleTestConsoleText, AShardSaysWhichItIs) {
  struct Row {
    std::optional<std::string> total;
    std::optional<std::string> index;
    std::string note;
  };
  const Row rows[] = {
      {"3", "0", "Note: This is test shard 1 of 3.\n"},
      {"3", "2", "Note: This is test shard 3 of 3.\n"},
      {"03", "1", "Note: This is test shard 2 of 03.\n"},
      {"1", "0", ""},
      {"3", "3", ""},
      {"3", "-1", ""},
      {"3", std::nullopt, ""},
      {std::nullopt, "0", ""},
      {"three", "0", ""},
      {"3", "", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(shard_note(row.total, row.index, kPlain), row.note)
        << row.total.value_or("(unset)") << " " << row.index.value_or("(unset)");
  }
  RunStart start;
  start.filter = "Is*";
  start.shard_total = "2";
  start.shard_index = "1";
  start.shuffle_seed = 7;
  start.tests = 3;
  start.suites = 1;
  EXPECT_EQ(run_start_text(start, kPlain),
            "Note: Google Test filter = Is*\n"
            "Note: This is test shard 2 of 2.\n"
            "Note: Randomizing tests' orders with a seed of 7 .\n"
            "[==========] Running 3 tests from 1 test suite.\n"
            "[----------] Global test environment set-up.\n");
}

TEST(GoogleTestConsoleText, TheSummaryListsSkippedAndFailedTestsAndWarnsOfDisabledOnes) {
  struct Row {
    RunEnd end;
    ConsoleStyle style;
    std::string text;
  };
  const Row rows[] = {
      {{48, 13, 48, {}, {}, 0, false, 5},
       kPlain,
       "[----------] Global test environment tear-down\n"
       "[==========] 48 tests from 13 test suites ran. (5 ms total)\n"
       "[  PASSED  ] 48 tests.\n"},
      {{48, 13, 45, {}, {"IsPrimeTest.Trivial", "P/T.N/0, where GetParam() = 1"}, 0, false, 5},
       kUntimed,
       "[----------] Global test environment tear-down\n"
       "[==========] 48 tests from 13 test suites ran.\n"
       "[  PASSED  ] 45 tests.\n"
       "[  FAILED  ] 2 tests, listed below:\n"
       "[  FAILED  ] IsPrimeTest.Trivial\n"
       "[  FAILED  ] P/T.N/0, where GetParam() = 1\n"
       "\n 2 FAILED TESTS\n"},
      {{3, 1, 1, {"Checks.Skipped"}, {"Checks.Fails"}, 1, false, 0},
       kPlain,
       "[----------] Global test environment tear-down\n"
       "[==========] 3 tests from 1 test suite ran. (0 ms total)\n"
       "[  PASSED  ] 1 test.\n"
       "[  SKIPPED ] 1 test, listed below:\n"
       "[  SKIPPED ] Checks.Skipped\n"
       "[  FAILED  ] 1 test, listed below:\n"
       "[  FAILED  ] Checks.Fails\n"
       "\n 1 FAILED TEST\n"
       "  YOU HAVE 1 DISABLED TEST\n\n"},
      {{2, 1, 2, {}, {}, 3, false, 0},
       kPlain,
       "[----------] Global test environment tear-down\n"
       "[==========] 2 tests from 1 test suite ran. (0 ms total)\n"
       "[  PASSED  ] 2 tests.\n"
       "\n  YOU HAVE 3 DISABLED TESTS\n\n"},
      {{2, 1, 2, {}, {}, 3, true, 0},
       kPlain,
       "[----------] Global test environment tear-down\n"
       "[==========] 2 tests from 1 test suite ran. (0 ms total)\n"
       "[  PASSED  ] 2 tests.\n"},
      {{2, 1, 2, {}, {}, 0, false, 4, false},
       kPlain,
       "[==========] 2 tests from 1 test suite ran. (4 ms total)\n"
       "[  PASSED  ] 2 tests.\n"},
      {{3, 1, 1, {"Checks.Skipped"}, {"Checks.Fails"}, 1, false, 9},
       kBrief,
       "[==========] 3 tests from 1 test suite ran. (9 ms total)\n"
       "[  PASSED  ] 1 test.\n"
       "[  SKIPPED ] 1 test.\n"
       "  YOU HAVE 1 DISABLED TEST\n\n"},
      {{0, 0, 0, {}, {}, 0, false, 0},
       kPlain,
       "[==========] 0 tests from 0 test suites ran. (0 ms total)\n"
       "[  PASSED  ] 0 tests.\n"},
  };
  for (const Row& row : rows) EXPECT_EQ(run_end_text(row.end, row.style), row.text);
  RunEnd many;
  many.failed.assign(12, "T.N");
  EXPECT_NE(run_end_text(many, kPlain).find("\n12 FAILED TESTS\n"), std::string::npos);
}

}  // namespace
}  // namespace bridle::adoption
