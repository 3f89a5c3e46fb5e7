#include "bridle/harness/adoption/gtest_command_line.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace bridle::adoption {
namespace {

using Line = std::vector<std::string>;

struct SplitRow {
  std::string name;
  Line arguments;
  FlagReaders readers;
  Line googletest;
  Line bridle;
  /// After the program.
  Line program;
  bool help;
};

constexpr auto kTest = FlagReaders::googletest;
constexpr auto kMock = FlagReaders::googletest_and_mock;

// What GoogleTest 1.12.1's InitGoogleTest and InitGoogleMock leave in argv,
// read from their sources (ParseGoogleTestFlagsOnlyImpl, ParseFlagValue,
// ParseInt32, HasGoogleTestFlagPrefix, InitGoogleMockImpl).
const SplitRow kSplits[] = {
    {"nothing", {}, kTest, {}, {}, {}, false},
    {"the program's own words and options stay in order",
     {"data", "-log_dir=/tmp/x", "--v=2", "-", "--", "x"},
     kTest,
     {},
     {},
     {"data", "-log_dir=/tmp/x", "--v=2", "-", "--", "x"},
     false},
    {"GoogleTest's flags go, wherever they stand",
     {"a", "--gtest_filter=A.*", "b", "--gtest_shuffle", "--gtest_repeat=3", "c"},
     kTest,
     {"--gtest_filter=A.*", "--gtest_shuffle", "--gtest_repeat=3"},
     {},
     {"a", "b", "c"},
     false},
    {"a boolean flag with any value, an empty text value",
     {"--gtest_brief=0", "--gtest_also_run_disabled_tests=yes",
      "--gtest_output=", "--gtest_flagfile=f", "--gtest_internal_run_death_test=a|1|0|3"},
     kTest,
     {"--gtest_brief=0", "--gtest_also_run_disabled_tests=yes",
      "--gtest_output=", "--gtest_flagfile=f", "--gtest_internal_run_death_test=a|1|0|3"},
     {},
     {},
     false},
    {"one dash, a slash, GoogleTest's dashed prefix: kept, and its help shown",
     {"-gtest_filter=A.*", "/gtest_list_tests", "--gtest-list-tests"},
     kTest,
     {},
     {},
     {"-gtest_filter=A.*", "/gtest_list_tests", "--gtest-list-tests"},
     true},
    {"a flag without its value, a bad number, an unknown flag: kept, help shown",
     {"--gtest_filter", "--gtest_repeat=x", "--gtest_random_seed=99999999999", "--gtest_nonsense",
      "--gtest_shufflex"},
     kTest,
     {},
     {},
     {"--gtest_filter", "--gtest_repeat=x", "--gtest_random_seed=99999999999", "--gtest_nonsense",
      "--gtest_shufflex"},
     true},
    {"a number as strtol reads it, the empty one 0",
     {"--gtest_repeat= 2", "--gtest_random_seed=-7", "--gtest_stack_trace_depth=+1",
      "--gtest_repeat="},
     kTest,
     {"--gtest_repeat= 2", "--gtest_random_seed=-7", "--gtest_stack_trace_depth=+1",
      "--gtest_repeat="},
     {},
     {},
     false},
    {"--help and --gtest_help: kept, help shown", {"--help"}, kTest, {}, {}, {"--help"}, true},
    {"--gtest_help", {"--gtest_help"}, kTest, {}, {}, {"--gtest_help"}, true},
    {"-h, -?, /? and -help are the program's",
     {"-h", "-?", "/?", "-help", "help"},
     kTest,
     {},
     {},
     {"-h", "-?", "/?", "-help", "help"},
     false},
    {"an unknown internal flag: kept without help",
     {"--gtest_internal_x"},
     kTest,
     {},
     {},
     {"--gtest_internal_x"},
     false},
    {"gMock's flags go only where gMock reads them",
     {"--gmock_verbose=info", "--gmock_catch_leaked_mocks", "--gmock_default_mock_behavior"},
     kMock,
     {"--gmock_verbose=info", "--gmock_catch_leaked_mocks", "--gmock_default_mock_behavior"},
     {},
     {},
     false},
    {"gMock's flags without gMock, and one it does not take",
     {"--gmock_verbose=info", "--gmock_verbose", "--gmock_other"},
     kTest,
     {},
     {},
     {"--gmock_verbose=info", "--gmock_verbose", "--gmock_other"},
     false},
    {"Bridle's options go; one dash or a dashed prefix are the program's",
     {"--bridle_format=junit", "x", "--bridle_list", "--bridle_nonsense", "-bridle_list",
      "--bridle-list"},
     kTest,
     {},
     {"--bridle_format=junit", "--bridle_list", "--bridle_nonsense"},
     {"x", "-bridle_list", "--bridle-list"},
     false},
};

TEST(AdoptedCommandLine, SplitsAsGoogleTestAndBridleRead) {
  for (const SplitRow& row : kSplits) {
    SCOPED_TRACE(row.name);
    Line line = {"./program"};
    line.insert(line.end(), row.arguments.begin(), row.arguments.end());
    const SplitCommandLine split = split_command_line(line, row.readers);
    EXPECT_EQ(split.googletest_flags, row.googletest);
    EXPECT_EQ(split.bridle_options, row.bridle);
    Line program = {"./program"};
    program.insert(program.end(), row.program.begin(), row.program.end());
    EXPECT_EQ(split.program_arguments, program);
    EXPECT_EQ(split.googletest_help, row.help);
  }
}

TEST(AdoptedCommandLine, AnEmptyLineHasNoProgram) {
  const SplitCommandLine split = split_command_line({}, kTest);
  EXPECT_EQ(split.program_arguments, Line{});
}

// What GoogleTest 1.12.1's LoadFlagsFromFile makes of a file's text:
// SplitString at '\n', empty lines skipped, every other line one whole
// argument for ParseGoogleTestFlag.
TEST(AdoptedCommandLine, AFlagFileAsksHelpForALineGoogleTestDoesNotTake) {
  const std::pair<std::string, bool> rows[] = {
      {"", false},
      {"\n\n", false},
      {"--gtest_filter=A.*:B.*\n--gtest_repeat=2\n\n--gtest_brief", false},
      {"--gtest_filter=has spaces and = signs\n", false},
      {"--gtest_internal_run_death_test=a|1|0|3", false},
      {"--gtest_filter=A.*\n--gtest_nonsense\n", true},
      {"--gtest_filter=A.*\nword", true},
      // A line is one argument: no second flag after a space, no margin.
      {"--gtest_brief --gtest_shuffle", true},
      {"  --gtest_brief", true},
      // Windows' line ends leave a carriage return on a boolean flag.
      {"--gtest_brief\r\n", true},
      {"--gtest_filter=*\r\n", false},
      {"--gtest_flagfile=other.txt", true},
      {"--gmock_verbose=info", true},
      {"--bridle_list", true},
      {"-gtest_brief", true},
      {"--gtest_repeat=x", true},
  };
  for (const auto& [contents, help] : rows) {
    EXPECT_EQ(flag_file_asks_help(contents), help) << contents;
  }
}

TEST(AdoptedCommandLine, FlagFilesAreFoundFromTheFolderTheProgramStartedIn) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "start";
  const std::string absolute = "--gtest_flagfile=" + (folder / "elsewhere.txt").string();
  const Line line = {"./program",
                     "--gtest_flagfile=flags.txt",
                     absolute,
                     "--gtest_flagfile=",
                     "-gtest_flagfile=x",
                     "--gtest_flagfile",
                     "sub/flags.txt",
                     "--gtest_flagfile=sub/more.txt"};
  const Line rewritten = with_flag_files_from(line, folder, kTest);
  EXPECT_EQ(rewritten,
            (Line{"./program", "--gtest_flagfile=" + (folder / "flags.txt").string(), absolute,
                  "--gtest_flagfile=", "-gtest_flagfile=x", "--gtest_flagfile", "sub/flags.txt",
                  "--gtest_flagfile=" + (folder / "sub/more.txt").string()}));
  EXPECT_EQ(flag_files(split_command_line(line, kTest).googletest_flags),
            (Line{"flags.txt", absolute.substr(17), "", "sub/more.txt"}));
}

struct SpellingRow {
  Line options;
  Line spelled;
};

const SpellingRow kSpellings[] = {
    {{}, {}},
    {{"--bridle_format=junit", "--bridle_test_threads=4"}, {"--format=junit", "--test-threads=4"}},
    {{"--bridle_list", "--bridle_exact", "--bridle_skip=Slow", "--bridle_skip=--odd"},
     {"--list", "--exact", "--skip=Slow", "--skip=--odd"}},
    {{"--bridle_include_ignored", "--bridle_ignored", "--bridle_fail_fast", "--bridle_no_capture",
      "--bridle_show_output", "--bridle_quiet"},
     {"--include-ignored", "--ignored", "--fail-fast", "--no-capture", "--show-output", "--quiet"}},
    {{"--bridle_color=never", "--bridle_shuffle", "--bridle_shuffle_seed=5", "--bridle_report_time",
      "--bridle_ensure_time", "--bridle_force_run_in_process"},
     {"--color=never", "--shuffle", "--shuffle-seed=5", "--report-time", "--ensure-time",
      "--force-run-in-process"}},
    {{"--bridle_unstable_options", "--bridle_format=json"},
     {"-Z", "unstable-options", "--format=json"}},
    // As GoogleTest reads a boolean: false when it starts with 0, f or F.
    {{"--bridle_list=0", "--bridle_exact=false", "--bridle_quiet=F", "--bridle_fail_fast=1",
      "--bridle_shuffle=yes"},
     {"--fail-fast", "--shuffle"}},
    {{"--bridle_help"}, {}},
    {{"--bridle_format="}, {"--format="}},
};

TEST(AdoptedCommandLine, BridlesOptionsAreTheHarnessOptions) {
  for (const SpellingRow& row : kSpellings) {
    auto spelled = harness_spelling(row.options);
    ASSERT_TRUE(spelled) << spelled.error();
    EXPECT_EQ(*spelled, row.spelled);
  }
}

TEST(AdoptedCommandLine, AnUnknownOrIncompleteBridleOptionIsRefused) {
  const std::pair<Line, std::string> rows[] = {
      {{"--bridle_list", "--bridle_formt=junit"},
       "unknown option `--bridle_formt=junit` (--bridle_help lists Bridle's)"},
      {{"--bridle_"}, "unknown option `--bridle_` (--bridle_help lists Bridle's)"},
      {{"--bridle_test_threads"}, "`--bridle_test_threads` needs a value: --bridle_test_threads=N"},
  };
  for (const auto& [options, message] : rows) {
    auto spelled = harness_spelling(options);
    ASSERT_FALSE(spelled);
    EXPECT_EQ(spelled.error(), message);
  }
}

TEST(AdoptedCommandLine, HelpIsAskedByItsFlag) {
  EXPECT_TRUE(asks_bridle_help(Line{"--bridle_list", "--bridle_help"}));
  EXPECT_FALSE(asks_bridle_help(Line{"--bridle_help=0"}));
  EXPECT_FALSE(asks_bridle_help(Line{"--bridle_list"}));
  const std::string help = bridle_options_help();
  EXPECT_NE(
      help.find("\n  --bridle_test_threads=N         Number of cases run at once (across every "
                "worker)\n  --bridle_skip=FILTER            Skip cases"),
      std::string::npos)
      << help;
}

TEST(AdoptedCommandLine, OnlyAFormatOptionLeavesGoogleTestsConsole) {
  const std::pair<Line, bool> rows[] = {
      {Line{}, false},
      {Line{"--bridle_format=pretty"}, true},
      {Line{"--bridle_list", "--bridle_format=junit"}, true},
      {Line{"--bridle_quiet"}, true},
      {Line{"--bridle_quiet=0"}, false},
      {Line{"--bridle_format"}, false},
      {Line{"--bridle_color=never", "--bridle_show_output"}, false},
      {Line{"--bridle_formats=json"}, false},
  };
  for (const auto& [line, asks] : rows) {
    EXPECT_EQ(asks_bridle_format(line), asks) << (line.empty() ? "" : line.front());
  }
}

}  // namespace
}  // namespace bridle::adoption
