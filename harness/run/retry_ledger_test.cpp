#include "bridle/harness/run/retry_ledger.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridle/harness/settings/environment_override.hpp"

namespace {

using bridle::CompletedCase;
using bridle::Repetition;
using bridle::ResultKind;
using bridle::RetryLedger;
using bridle::testing::EnvironmentOverride;

// One try's result: 'p' passed, 'f' failed with the try's number as its
// message, 't' past its time limit. Its output is "out N".
CompletedCase try_of(char result, int number) {
  CompletedCase completed;
  completed.captured = "out " + std::to_string(number);
  if (result == 'f') completed.result = {ResultKind::failed_with_message, std::to_string(number)};
  if (result == 't') completed.result = {ResultKind::time_limit_exceeded, {}};
  return completed;
}

struct Scenario {
  std::uint64_t retries;
  bool flaky_fails;
  std::string tries;  // the results of the tries that happen, in order
  // What the last try reports:
  ResultKind kind;
  std::string message;
  std::string captured;
  bool flaky;
  std::size_t failed_tries;
};

TEST(RetryLedger, DecidesWhoRunsAgainAndWhatTheLastTryReports) {
  using enum ResultKind;
  const Scenario scenarios[] = {
      // No retries: a failure is final at once.
      {0, false, "f", failed_with_message, "1", "out 1", false, 0},
      {0, false, "p", ok, "", "out 1", false, 0},
      // A pass on a retry is flaky, with the failed tries kept.
      {2, false, "fp", ok, "", "out 2", true, 1},
      {2, false, "ffp", ok, "", "out 3", true, 2},
      {2, false, "tp", ok, "", "out 2", true, 1},
      // Out of tries: the last failure is the result, the others kept.
      {2, false, "fff", failed_with_message, "3", "out 3", false, 2},
      {1, false, "ft", time_limit_exceeded, "", "out 2", false, 1},
      // A flaky case that must fail takes its last failure.
      {2, true, "ffp", failed_with_message, "2", "out 2", true, 1},
      {3, true, "fp", failed_with_message, "1", "out 1", true, 0},
      // A pass at once is never flaky, whatever flaky cases count as.
      {3, true, "p", ok, "", "out 1", false, 0},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.tries + " with " + std::to_string(scenario.retries) + " retries");
    Repetition repetition;
    repetition.retries = scenario.retries;
    repetition.flaky_fails = scenario.flaky_fails;
    RetryLedger ledger(repetition);
    const std::size_t sequence = 7;
    for (std::size_t i = 0; i + 1 < scenario.tries.size(); ++i) {
      CompletedCase completed = try_of(scenario.tries[i], static_cast<int>(i + 1));
      EXPECT_TRUE(ledger.runs_again(sequence, completed));
      EXPECT_EQ(completed.tries, i + 1);
      EXPECT_TRUE(ledger.is_retry(sequence));
    }
    CompletedCase last = try_of(scenario.tries.back(), static_cast<int>(scenario.tries.size()));
    EXPECT_FALSE(ledger.runs_again(sequence, last));
    EXPECT_FALSE(ledger.is_retry(sequence));
    EXPECT_EQ(last.tries, scenario.tries.size());
    EXPECT_EQ(last.result.kind, scenario.kind);
    EXPECT_EQ(last.result.message, scenario.message);
    EXPECT_EQ(last.captured, scenario.captured);
    EXPECT_EQ(last.flaky, scenario.flaky);
    ASSERT_EQ(last.failed_tries.size(), scenario.failed_tries);
    // The kept tries, oldest first, with their own output.
    for (std::size_t i = 0; i < last.failed_tries.size(); ++i) {
      EXPECT_EQ(last.failed_tries[i].captured, "out " + std::to_string(i + 1));
    }
  }
}

TEST(RetryLedger, CasesCountTheirTriesApartAndAfreshEachRun) {
  Repetition repetition;
  repetition.retries = 1;
  RetryLedger ledger(repetition);
  CompletedCase first = try_of('f', 1);
  CompletedCase other = try_of('f', 1);
  EXPECT_TRUE(ledger.runs_again(1, first));
  EXPECT_TRUE(ledger.runs_again(2, other));
  ledger.clear();
  CompletedCase again = try_of('f', 1);
  EXPECT_TRUE(ledger.runs_again(1, again));
  EXPECT_EQ(again.tries, 1u);
}

TEST(Repetition, ReadsItsVariables) {
  struct Row {
    const char* retries;
    const char* flaky;
    const char* repeat;
    std::string error;  // empty: read
  };
  const Row rows[] = {
      {"3", "fail", "20", ""},
      {"", "", "", ""},
      {"x", nullptr, nullptr,
       "HARNESS_RETRIES is `x`, should be a number of tries after the first, up to 1000000"},
      {"1000001", nullptr, nullptr,
       "HARNESS_RETRIES is `1000001`, should be a number of tries after the first, up to "
       "1000000"},
      {nullptr, nullptr, "0",
       "HARNESS_REPEAT is `0`, should be a number of runs from 1 to 1000000"},
      {nullptr, nullptr, "-2",
       "HARNESS_REPEAT is `-2`, should be a number of runs from 1 to 1000000"},
      {nullptr, "maybe", nullptr, "HARNESS_FLAKY_RESULT is `maybe`, should be `pass` or `fail`"},
  };
  for (const Row& row : rows) {
    auto value = [](const char* text) {
      return text ? std::optional<std::string>(text) : std::nullopt;
    };
    EnvironmentOverride retries("HARNESS_RETRIES", value(row.retries));
    EnvironmentOverride flaky("HARNESS_FLAKY_RESULT", value(row.flaky));
    EnvironmentOverride repeat("HARNESS_REPEAT", value(row.repeat));
    auto read = bridle::repetition_from_environment(bridle::HarnessEnvironment::read());
    if (!row.error.empty()) {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), row.error);
      continue;
    }
    ASSERT_TRUE(read) << read.error();
    if (row.retries[0] == '3') {
      EXPECT_EQ(read->retries, 3u);
      EXPECT_TRUE(read->flaky_fails);
      EXPECT_EQ(read->repeat, 20u);
    } else {
      EXPECT_EQ(read->retries, 0u);
      EXPECT_FALSE(read->flaky_fails);
      EXPECT_EQ(read->repeat, 1u);
    }
  }
}

}  // namespace
