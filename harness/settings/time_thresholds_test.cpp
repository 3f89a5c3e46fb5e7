/*
 * Checks the threshold parser's exact error texts and accepted forms, the judging of times against
 * each kind's limits, and the texts made from durations. The judging tests build their record
 * directly, so none of these tests depends on the process environment.
 */
#include "bridle/harness/settings/time_thresholds.hpp"

#include <gtest/gtest.h>

namespace {

using bridle::Duration;

TEST(ParseThresholdPair, AcceptsAndRejects) {
  const std::string name = "HARNESS_TIME_INTEGRATION";
  const std::pair<std::string, std::string> errors[] = {
      {"-500,1000",
       "Duration value in variable HARNESS_TIME_INTEGRATION is expected to be a number, but got "
       "-500"},
      {"500,1000,2000",
       "Duration value in variable HARNESS_TIME_INTEGRATION is expected to be a number, but got "
       "1000,2000"},
      {" 500,1000",
       "Duration value in variable HARNESS_TIME_INTEGRATION is expected to be a number, but got  "
       "500"},
      {",1000",
       "Duration value in variable HARNESS_TIME_INTEGRATION is expected to be a number, but got "},
      {"x,y",
       "Duration value in variable HARNESS_TIME_INTEGRATION is expected to be a number, but got x"},
      {"+,1",
       "Duration value in variable HARNESS_TIME_INTEGRATION is expected to be a number, but got +"},
      {"1,18446744073709551616",
       "Duration value in variable HARNESS_TIME_INTEGRATION is expected to be a number, but got "
       "18446744073709551616"},
      {"500",
       "Duration variable HARNESS_TIME_INTEGRATION expected to have 2 numbers separated by comma, "
       "but got 500"},
      {"2000,1000", "Test execution warn time should be less or equal to the critical time"},
  };
  for (const auto& [value, message] : errors) {
    auto pair = bridle::parse_threshold_pair(name, value);
    // Stops the test when a bad value is accepted, since error() may not be called on a result
    // that holds a pair.
    ASSERT_FALSE(pair) << value;
    EXPECT_EQ(pair.error(), message);
  }
  // A leading plus belongs to the number syntax, while the rows above refuse a minus, a leading
  // space and a lone plus.
  auto signed_pair = bridle::parse_threshold_pair(name, "+500,+1000");
  ASSERT_TRUE(signed_pair);
  EXPECT_EQ(signed_pair->warn, Duration::from_millis(500));
  EXPECT_EQ(signed_pair->critical, (Duration{1, 0}));
  // The largest 64-bit count of milliseconds must survive conversion: it splits into
  // 18446744073709551 s and 615 ms, which a detour through 64-bit nanoseconds would overflow.
  auto largest = bridle::parse_threshold_pair(name, "18446744073709551615,18446744073709551615");
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->critical, (Duration{18446744073709551ULL, 615'000'000}));
  EXPECT_TRUE(bridle::parse_threshold_pair(name, "100,100"));
}

// Warn and critical are exact to the nanosecond.
TEST(TimeThresholds, JudgesByKind) {
  bridle::TimeThresholds thresholds;
  // With both limits at 100 ms, exactly 100 ms is critical and one nanosecond less is not, which
  // pins the comparison as inclusive.
  thresholds.integration_threshold = {Duration::from_millis(100), Duration::from_millis(100)};
  using bridle::CaseKind;
  EXPECT_TRUE(thresholds.is_critical(CaseKind::integration, Duration{0, 100'000'000}));
  EXPECT_FALSE(thresholds.is_critical(CaseKind::integration, Duration{0, 99'999'999}));
  EXPECT_TRUE(thresholds.is_warn(CaseKind::unit, Duration{0, 50'000'000}));
  EXPECT_FALSE(thresholds.is_critical(CaseKind::unit, Duration{0, 99'999'999}));
  EXPECT_FALSE(thresholds.is_warn(CaseKind::doc, Duration{0, 499'999'999}));
  // Unknown kinds use the fixed limits of 60 s and 120 s, not a field of the record.
  EXPECT_TRUE(thresholds.is_warn(CaseKind::unknown, Duration{60, 0}));
  EXPECT_FALSE(thresholds.is_critical(CaseKind::unknown, Duration{119, 999'999'999}));
}

TEST(DurationText, ThreeAndTwoDecimalsAndShortestNumbers) {
  // The digits cut off here begin with 3, and with 4 in the 1.23s sample, so rounding to nearest
  // and truncation would give the same texts.
  EXPECT_EQ(bridle::execution_time_text(Duration{0, 512'345'678}), "0.512s");
  EXPECT_EQ(bridle::execution_time_text(Duration{2, 0}), "2.000s");
  EXPECT_EQ(bridle::run_time_text(Duration{1, 234'567'890}), "1.23s");
  EXPECT_EQ(bridle::seconds_number_text(Duration{1, 0}), "1");
  EXPECT_EQ(bridle::seconds_number_text(Duration{0, 500'000'000}), "0.5");
  // One nanosecond needs all nine decimals, whereas 0.5 above shows that trailing zeros are
  // dropped.
  EXPECT_EQ(bridle::seconds_number_text(Duration{0, 1}), "0.000000001");
  EXPECT_EQ(bridle::seconds_number_text(Duration{0, 431'000}), "0.000431");
  EXPECT_EQ(bridle::seconds_number_text(Duration{123456789, 0}), "123456789");
}

}  // namespace
