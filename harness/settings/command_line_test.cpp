#include "bridle/harness/settings/command_line.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "bridle/harness/settings/environment_override.hpp"
#include "bridle/platform/environment.hpp"

namespace {

using bridle::CommandLineError;
using bridle::Settings;
using bridle::testing::EnvironmentOverride;

// The parser drops the first argument as the program's path; without this one a test's first
// option would be lost.
bridle::ParseOutcome parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "prog");
  return bridle::parse_command_line(arguments);
}

// A rejection is recorded as a failure with its message, and default settings come back so that
// the test can go on.
Settings settings_of(std::vector<std::string> arguments) {
  auto outcome = parse(std::move(arguments));
  if (auto* error = std::get_if<CommandLineError>(&outcome)) ADD_FAILURE() << error->message;
  return std::holds_alternative<Settings>(outcome) ? std::get<Settings>(outcome) : Settings{};
}

// An outcome that is not a rejection gives the marker text, so a command line that unexpectedly
// passes shows up as a readable mismatch.
std::string error_of(std::vector<std::string> arguments) {
  auto outcome = parse(std::move(arguments));
  auto* error = std::get_if<CommandLineError>(&outcome);
  return error ? error->message : "<accepted>";
}

// As members, the overrides are in place before a test's body and end after it. A test's own
// override of the same variable is a local, so it ends first and puts back the unset state before
// the fixture restores the value from outside.
class CommandLine : public ::testing::Test {
 protected:
  // A known environment for every case; each test sets what it needs.
  EnvironmentOverride dev_{"HARNESS_DEV_BUILD", std::nullopt};
  EnvironmentOverride nocapture_{"HARNESS_NOCAPTURE", std::nullopt};
  EnvironmentOverride shuffle_{"HARNESS_SHUFFLE", std::nullopt};
  EnvironmentOverride seed_{"HARNESS_SHUFFLE_SEED", std::nullopt};
};

TEST_F(CommandLine, RejectsWithTheFirstFailingCheck) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--test-threads", "0"}, "argument for --test-threads must not be 0"},
      {{"--test-threads", "+0"}, "argument for --test-threads must not be 0"},
      {{"--test-threads", "00"}, "argument for --test-threads must not be 0"},
      {{"--test-threads", "x"},
       "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
      {{"--test-threads=-1"},
       "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
      {{"--test-threads=+"},
       "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
      {{"--test-threads="},
       "argument for --test-threads must be a number > 0 (error: cannot parse integer from empty "
       "string)"},
      {{"--test-threads", "123456789012345678901"},
       "argument for --test-threads must be a number > 0 (error: number too large to fit in target "
       "type)"},
      {{"--color=blue"}, "argument for --color must be auto, always, or never (was blue)"},
      {{"--format", "xml"}, "argument for --format must be pretty, terse, json or junit (was xml)"},
      {{"--format", "json"},
       "The \"json\" format is only accepted on a development build with -Z unstable-options"},
      {{"--format", "junit"},
       "The \"junit\" format is only accepted on a development build with -Z unstable-options"},
      {{"-Z", "unstable-options", "--format", "json"},
       "the option `Z` is only accepted on a development build (set HARNESS_DEV_BUILD)"},
      {{"--ignored", "--include-ignored", "--test-threads", "0"},
       "the options --include-ignored and --ignored are mutually exclusive"},
      {{"--shuffle", "--color=blue"},
       "The \"shuffle\" flag is only accepted on a development build with -Z unstable-options"},
      {{"--shuffle-seed", "x"},
       "The \"shuffle-seed\" option is only accepted on a development build with -Z "
       "unstable-options"},
      {{"--ensure-time", "--fail-fast"},
       "The \"fail-fast\" flag is only accepted on a development build with -Z unstable-options"},
      {{"--ensure-time", "--report-time"},
       "The \"report-time\" flag is only accepted on a development build with -Z unstable-options"},
      {{"--exclude-should-panic", "--force-run-in-process"},
       "The \"force-run-in-process\" flag is only accepted on a development build with -Z "
       "unstable-options"},
      {{"--help", "--frobnicate"},
       "Unrecognized option: 'frobnicate'\n`--help` lists every option"},
  };
  for (const auto& [arguments, message] : cases) EXPECT_EQ(error_of(arguments), message);
}

TEST_F(CommandLine, UnstableOptionsNeedTheDevelopmentBuildVariable) {
  // The text `yes` is enough: the variable has to be set, not to hold a certain value.
  EnvironmentOverride dev("HARNESS_DEV_BUILD", "yes");
  EXPECT_EQ(error_of({"-Z", "foo"}), "Unrecognized option to `Z`");
  // The seed's text is looked at only because the gate is open; in the table above, the same
  // option with a bad number is refused before that.
  EXPECT_EQ(error_of({"-Z", "unstable-options", "--shuffle-seed", "-3"}),
            "argument for --shuffle-seed must be a number (error: invalid digit found in string)");
  // Covers a value joined to its short option, a format that wins over -q, and a seed with a plus
  // sign, which reads as 7.
  auto settings = settings_of({"-Zunstable-options", "--format=json", "-q", "--shuffle-seed", "+7",
                               "--fail-fast", "--exclude-should-panic", "--force-run-in-process"});
  EXPECT_EQ(settings.format, bridle::FormatKind::json);
  EXPECT_EQ(settings.shuffle_seed, 7u);
  // A seed alone does not set the shuffle flag.
  EXPECT_FALSE(settings.shuffle);
  EXPECT_TRUE(settings.fail_fast && settings.exclude_should_panic && settings.force_run_in_process);
}

TEST_F(CommandLine, Defaults) {
  auto settings = settings_of({});
  EXPECT_FALSE(settings.list || settings.exact || settings.no_capture || settings.show_output);
  EXPECT_TRUE(settings.run_cases);
  EXPECT_EQ(settings.format, bridle::FormatKind::pretty);
  EXPECT_EQ(settings.color, bridle::ColorChoice::automatic);
  EXPECT_EQ(settings.run_ignored, bridle::RunIgnored::no);
  // Empty optionals, not zeros, mark what was not asked for; resolve_worker_count depends on this
  // to go on to its variable.
  EXPECT_FALSE(settings.test_threads || settings.shuffle_seed || settings.time_thresholds ||
               settings.logfile);
}

TEST_F(CommandLine, ReadsEveryStableOption) {
  // After `--` an argument is a filter even when it looks like an option, so `--list` becomes the
  // second filter and list stays false. The explicit format beats -q, and --skip collects its
  // values in order.
  auto settings = settings_of({"-q", "--format", "pretty", "--exact", "f1", "--skip", "s1",
                               "--skip=s2", "--test-threads", "+4", "--color", "never", "--bench",
                               "--ignored", "--show-output", "--nocapture", "--", "--list"});
  EXPECT_EQ(settings.format, bridle::FormatKind::pretty);
  EXPECT_EQ(settings.filters, (std::vector<std::string>{"f1", "--list"}));
  EXPECT_EQ(settings.skip, (std::vector<std::string>{"s1", "s2"}));
  EXPECT_EQ(settings.test_threads, 4u);
  EXPECT_EQ(settings.color, bridle::ColorChoice::never);
  // --bench alone leaves the cases out; adding --test, as checked below, brings them back.
  EXPECT_FALSE(settings.run_cases);
  EXPECT_FALSE(settings.list);
  EXPECT_EQ(settings.run_ignored, bridle::RunIgnored::only);
  EXPECT_TRUE(settings.exact && settings.bench && settings.show_output && settings.no_capture);
  EXPECT_TRUE(settings_of({"--bench", "--test"}).run_cases);
  EXPECT_EQ(settings_of({"-q"}).format, bridle::FormatKind::terse);
}

// The variable follows the flag rule (its table is in environment_test.cpp);
// the option wins over it.
TEST_F(CommandLine, NoCaptureVariable) {
  EXPECT_FALSE(settings_of({}).no_capture);
  EnvironmentOverride variable("HARNESS_NOCAPTURE", "1");
  EXPECT_TRUE(settings_of({}).no_capture);
  // This lies on top of the override above and ends before it, so the value `1` comes back first
  // and then the fixture's unset state.
  EnvironmentOverride off("HARNESS_NOCAPTURE", "0");
  EXPECT_FALSE(settings_of({}).no_capture);
  // The variable still says `0`, so only the option can have switched capturing off.
  EXPECT_TRUE(settings_of({"--no-capture"}).no_capture);
}

// The shuffle variables count only among the unstable options.
TEST_F(CommandLine, ShuffleVariables) {
  EnvironmentOverride shuffle("HARNESS_SHUFFLE", "1");
  EnvironmentOverride seed("HARNESS_SHUFFLE_SEED", "42");
  // Both variables are set, but without -Z they are not read.
  EXPECT_FALSE(settings_of({}).shuffle);
  EXPECT_FALSE(settings_of({}).shuffle_seed);
  EnvironmentOverride dev("HARNESS_DEV_BUILD", "1");
  auto settings = settings_of({"-Z", "unstable-options"});
  EXPECT_TRUE(settings.shuffle);
  EXPECT_EQ(settings.shuffle_seed, 42u);
  // The option's 9 wins over the variable's 42.
  EXPECT_EQ(settings_of({"-Z", "unstable-options", "--shuffle-seed", "9"}).shuffle_seed, 9u);
}

/// The message of the harness-level abort that parsing met, or "<none>".
std::string abort_of(std::vector<std::string> arguments) {
  auto outcome = parse(std::move(arguments));
  auto* abort = std::get_if<bridle::HarnessAbort>(&outcome);
  return abort ? abort->message : "<none>";
}

TEST_F(CommandLine, BadEnvironmentValuesAreHarnessAborts) {
  EnvironmentOverride dev("HARNESS_DEV_BUILD", "1");
  {
    // The block ends this override before the time variable is tried; a bad seed still in place
    // would make the last check of the test abort.
    EnvironmentOverride seed("HARNESS_SHUFFLE_SEED", "abc");
    EXPECT_EQ(abort_of({"-Z", "unstable-options"}),
              "HARNESS_SHUFFLE_SEED is `abc`, should be a number.");
    // With a seed on the command line the bad variable is not read.
    EXPECT_EQ(abort_of({"-Z", "unstable-options", "--shuffle-seed", "3"}), "<none>");
  }
  EnvironmentOverride unit("HARNESS_TIME_UNIT", "7");
  // A threshold takes two numbers, WARN,CRITICAL, so a lone 7 is bad. Without --report-time, as in
  // the next check, the variable is not read and nothing aborts.
  EXPECT_NE(abort_of({"-Z", "unstable-options", "--report-time"}), "<none>");
  EXPECT_EQ(abort_of({"-Z", "unstable-options"}), "<none>");
}

// Walks through the sources of the count with settings built by hand. An error would turn into 0,
// which no check here accepts.
TEST_F(CommandLine, WorkerCount) {
  EnvironmentOverride threads("HARNESS_TEST_THREADS", "3");
  Settings settings;
  EXPECT_EQ(bridle::resolve_worker_count(settings).value_or(0), 3u);
  settings.test_threads = 5;
  EXPECT_EQ(bridle::resolve_worker_count(settings).value_or(0), 5u);
  // Hides the 3 set above. The count now depends on the machine, so only its lower bound can be
  // checked.
  EnvironmentOverride unset("HARNESS_TEST_THREADS", std::nullopt);
  EXPECT_GE(bridle::resolve_worker_count(Settings{}).value_or(0), 1u);
}

TEST_F(CommandLine, BadWorkerCountVariableAbortsTheRun) {
  for (const char* value : {"0", "x", "-1"}) {
    EnvironmentOverride threads("HARNESS_TEST_THREADS", value);
    auto count = bridle::resolve_worker_count(Settings{});
    // Both assertions guard what follows: error() is undefined while the result holds a count, and
    // std::get throws on the other alternative.
    ASSERT_FALSE(count.has_value());
    ASSERT_TRUE(std::holds_alternative<bridle::HarnessAbort>(count.error()));
    EXPECT_EQ(
        std::get<bridle::HarnessAbort>(count.error()).message,
        std::string("HARNESS_TEST_THREADS is `") + value + "`, should be a positive integer.");
  }
}

// No fixture is needed, since help_message takes nothing but the program's path.
TEST(HelpMessage, StartsWithTheUsageLineAndListsEveryOptionButTheAlias) {
  std::string help = bridle::help_message("./handoff_integration");
  EXPECT_TRUE(
      help.starts_with("Usage: ./handoff_integration [OPTIONS] [FILTERS...]\n\nOptions:\n"));
  // The spacing is checked too: an option without a short letter is indented by eight spaces, one
  // with a short letter by four.
  EXPECT_NE(help.find("        --logfile PATH  Write logs to the specified file (deprecated)\n"),
            std::string::npos);
  EXPECT_NE(help.find("    -Z unstable-options Enable development-only flags:\n"),
            std::string::npos);
  // The alias is still accepted by the parser but stays out of the help.
  EXPECT_EQ(help.find("--nocapture"), std::string::npos);
  EXPECT_TRUE(help.ends_with("--ignored or --include-ignored.\n"));
}

}  // namespace
