#include "bridle/harness/adoption/gtest_flags.hpp"

#include <gtest/gtest.h>

namespace bridle::adoption {
namespace {

TEST(GoogleTestFlags, CompleteBridlesSettingsWhereBridleWasNotTold) {
  GoogleTestFlags flags;
  flags.also_run_disabled_tests = true;
  flags.repeat = 3;
  flags.shuffle = true;
  flags.random_seed = 42;
  flags.fail_fast = true;
  flags.brief = true;
  flags.color = "no";
  Settings settings;
  ASSERT_TRUE(apply_googletest_flags(flags, settings));
  EXPECT_EQ(settings.run_ignored, RunIgnored::include);
  EXPECT_EQ(settings.repetition.repeat, 3u);
  EXPECT_TRUE(settings.shuffle);
  // An empty optional is unequal to any number, so this also checks that a seed was set.
  EXPECT_EQ(settings.shuffle_seed, 42u);
  EXPECT_TRUE(settings.fail_fast);
  EXPECT_EQ(settings.format, FormatKind::terse);
  EXPECT_EQ(settings.color, ColorChoice::never);
}

TEST(GoogleTestFlags, LeaveWhatBridlesOwnOptionsSaid) {
  GoogleTestFlags flags;
  flags.also_run_disabled_tests = true;
  flags.repeat = 3;
  flags.shuffle = true;
  flags.random_seed = 42;
  flags.brief = true;
  flags.color = "yes";
  Settings settings;
  // Each value here differs both from the unset one and from what the flag would give, so a wrong
  // overwrite shows up below.
  settings.run_ignored = RunIgnored::only;
  settings.repetition.repeat = 2;
  // Only the seed is chosen here; shuffling itself is left to the flag, and the seed must still
  // stay 7 rather than become 42.
  settings.shuffle_seed = 7;
  settings.format = FormatKind::json;
  settings.color = ColorChoice::never;
  ASSERT_TRUE(apply_googletest_flags(flags, settings));
  EXPECT_EQ(settings.run_ignored, RunIgnored::only);
  EXPECT_EQ(settings.repetition.repeat, 2u);
  EXPECT_EQ(settings.shuffle_seed, 7u);
  EXPECT_EQ(settings.format, FormatKind::json);
  EXPECT_EQ(settings.color, ColorChoice::never);
}

TEST(GoogleTestFlags, NameTheFlagThatCannotBeFollowed) {
  struct Row {
    std::int32_t repeat;
    std::string color;
    std::string error;
  };
  // The repeat count is checked before the colour, so the colour row needs a valid count of 1 to
  // reach its own error.
  const Row rows[] = {
      {-1, "auto", "--gtest_repeat=-1 is not supported: give a count above 0"},
      {0, "auto", "--gtest_repeat=0 is not supported: give a count above 0"},
      {1, "purple", "--gtest_color=purple is not supported: give yes, no or auto"},
  };
  for (const Row& row : rows) {
    GoogleTestFlags flags;
    flags.repeat = row.repeat;
    flags.color = row.color;
    Settings settings;
    auto applied = apply_googletest_flags(flags, settings);
    // Has to stop the test on success, because reading the error of a result that holds a value is
    // undefined.
    ASSERT_FALSE(applied) << row.error;
    EXPECT_EQ(applied.error(), row.error);
  }
}

TEST(GoogleTestFlags, FollowTheFlagsForFailuresOrSayWhyNot) {
  GoogleTestFlags followed;
  followed.break_on_failure = true;
  followed.throw_on_failure = true;
  followed.catch_exceptions = false;
  followed.stack_trace_depth = 3;
  followed.flagfile = "flags.txt";
  for (const char* style : {"fast", "threadsafe"}) {
    followed.death_test_style = style;
    Settings settings;
    EXPECT_TRUE(apply_googletest_flags(followed, settings)) << style;
  }
  GoogleTestFlags refused;
  refused.death_test_style = "safe";
  Settings settings;
  auto applied = apply_googletest_flags(refused, settings);
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error(),
            "--gtest_death_test_style=safe is not supported: GoogleTest's death tests know only "
            "fast and threadsafe");
}

TEST(GoogleTestFlags, OutputNamesAReportFile) {
  struct Row {
    std::string output;
    FormatKind format;
    std::string path;
  };
  const Row rows[] = {
      {"xml:out/report.xml", FormatKind::junit, "out/report.xml"},
      {"json:report.json", FormatKind::json, "report.json"},
      {"xml", FormatKind::junit, "test_detail.xml"},
      {"json:", FormatKind::json, "test_detail.json"},
      {"xml:reports/", FormatKind::junit, "reports/suite.xml"},
  };
  for (const Row& row : rows) {
    auto request = report_file_for(row.output, "suite");
    // Two layers are checked before the request is read: that there was no error, and that a file
    // was asked for.
    ASSERT_TRUE(request && *request) << row.output;
    EXPECT_EQ((*request)->format, row.format) << row.output;
    // The generic form uses forward slashes on every platform, so the rows hold on Windows too.
    EXPECT_EQ((*request)->path.generic_string(), row.path) << row.output;
    EXPECT_EQ((*request)->named_by, "--gtest_output");
  }
  // The dereference opens the outer result: an empty flag is a success that asks for no file.
  EXPECT_FALSE(*report_file_for("", "suite"));
  auto unknown = report_file_for("yaml:x", "suite");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "--gtest_output=yaml:x is not supported: give xml:PATH or json:PATH");
}

}  // namespace
}  // namespace bridle::adoption
