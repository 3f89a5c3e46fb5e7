#include "runner/after_run_text.hpp"

#include <gtest/gtest.h>

namespace {

using bridle::Duration;
using bridle::runner::rerun_command_text;
using bridle::runner::shell_word;
using bridle::runner::slowest_cases_text;
using bridle::runner::TimedCase;

Duration ms(std::int64_t milliseconds) {
  return Duration::from_chrono(std::chrono::milliseconds(milliseconds));
}

TEST(AfterRunText, ShowsTheSlowestCasesSlowestFirst) {
  const std::vector<TimedCase> cases = {
      {"quick", ms(5)}, {"slow", ms(1500)}, {"b middle", ms(300)}, {"a middle", ms(300)}};
  struct Row {
    std::size_t count;
    std::string_view expected;
  };
  const std::vector<Row> rows = {
      {2, "slowest cases:\n    1.500s slow\n    0.300s a middle\n\n"},
      // Equal times by name; fewer cases than asked for: all of them.
      {9,
       "slowest cases:\n    1.500s slow\n    0.300s a middle\n    0.300s b middle\n"
       "    0.005s quick\n\n"},
      {0, ""},
  };
  for (const auto& row : rows) EXPECT_EQ(slowest_cases_text(cases, row.count), row.expected);
  EXPECT_EQ(slowest_cases_text({}, 5), "");
}

TEST(AfterRunText, QuotesWordsForAPosixShellOnlyWhereNeeded) {
  struct Row {
    std::string_view word;
    std::string_view expected;
  };
  const std::vector<Row> rows = {
      {"Suite.Name", "Suite.Name"},
      {"Prefix/Suite.Name/0", "Prefix/Suite.Name/0"},
      {"./build/a_test", "./build/a_test"},
      {"a name, with [brackets]", "'a name, with [brackets]'"},
      {"it's", "'it'\\''s'"},
      {"$HOME*?", "'$HOME*?'"},
      {"ünïcödé", "'ünïcödé'"},
      {"~home", "'~home'"},
      {"#comment", "'#comment'"},
      {"", "''"},
  };
  for (const auto& row : rows) EXPECT_EQ(shell_word(row.word), row.expected) << row.word;
}

TEST(AfterRunText, GivesTheCommandThatRunsTheFailedCasesAgain) {
  EXPECT_EQ(rerun_command_text({"./a_test", "/b/other test"}, {"Plain.Fails", "fails, twice"}),
            "to run the failed cases again:\n"
            "    bridle run ./a_test '/b/other test' --exact Plain.Fails 'fails, twice'\n\n");
  EXPECT_EQ(rerun_command_text({"./a_test"}, {"x", "-starts like an option"}),
            "to run the failed cases again:\n"
            "    bridle run ./a_test --exact -- x '-starts like an option'\n\n");
  EXPECT_EQ(rerun_command_text({"./a_test"}, {}), "");
}

}  // namespace
