#include "runner/view_options.hpp"

#include <gtest/gtest.h>

namespace {

using bridle::runner::take_view_options;
using bridle::runner::ViewOptions;
using bridle::runner::ViewReading;
using Words = std::vector<std::string>;

TEST(ViewOptions, AreTakenOutOfTheArgumentsTheHarnessReads) {
  struct Row {
    Words arguments;
    ViewReading expected;
  };
  const std::vector<Row> rows = {
      {{"./t", "Suite"}, {ViewOptions{}, {"./t", "Suite"}}},
      {{"--slowest", "2", "./t", "--exact", "x"}, {{2, false, false}, {"./t", "--exact", "x"}}},
      {{"./t", "--slowest=0"}, {{0, false, false}, {"./t"}}},
      {{"--rerun-failed", "./t", "--failed-first"}, {{5, true, true}, {"./t"}}},
      // After `--` they are names, the harness's to read.
      {{"./t", "--", "--rerun-failed", "--slowest"},
       {ViewOptions{}, {"./t", "--", "--rerun-failed", "--slowest"}}},
  };
  for (const auto& row : rows) {
    auto read = take_view_options(row.arguments);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, row.expected) << row.arguments.front();
  }
}

TEST(ViewOptions, RejectABadCountOrAnOptionGivenTwice) {
  struct Row {
    Words arguments;
    std::string_view message;
  };
  const std::vector<Row> rows = {
      {{"./t", "--slowest"}, "Argument to option 'slowest' missing"},
      {{"--slowest", "-1"}, "argument for --slowest must be a whole number (was -1)"},
      {{"--slowest=many"}, "argument for --slowest must be a whole number (was many)"},
      {{"--slowest="}, "argument for --slowest must be a whole number (was )"},
      {{"--slowest", "1", "--slowest=2"}, "Option 'slowest' given more than once"},
      {{"--rerun-failed", "--rerun-failed"}, "Option 'rerun-failed' given more than once"},
  };
  for (const auto& row : rows) {
    auto read = take_view_options(row.arguments);
    ASSERT_FALSE(read.has_value()) << row.message;
    EXPECT_EQ(read.error(), row.message);
  }
}

TEST(ViewOptions, StandAfterTheHarnessOptionsInTheHelp) {
  const std::string help = bridle::runner::with_view_options_help(
      "Usage: x\n\nOptions:\n    -h, --help          Display\n\n\nThe FILTER string is ...\n");
  EXPECT_TRUE(
      help.starts_with("Usage: x\n\nOptions:\n    -h, --help          Display\n"
                       "        --slowest N     After the run, show the N slowest"))
      << help;
  EXPECT_TRUE(help.ends_with(" before the others\n\n\nThe FILTER string is ...\n")) << help;
  EXPECT_NE(help.find("\n        --rerun-failed  "), std::string::npos) << help;
  EXPECT_NE(help.find("\n        --failed-first  "), std::string::npos) << help;
}

}  // namespace
