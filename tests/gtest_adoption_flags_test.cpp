// What tools and people meet of GoogleTest in an adopted program, beside
// the native build of the same sources: GoogleTest's help, then Bridle's
// addition, wherever GoogleTest prints it; --gtest_flagfile, whose flags
// work as on the command line, in every way Bridle runs the cases; and the
// flags that make a failure or an exception end the native program, which
// end the test's process instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/program_run.hpp"

namespace {

using end_to_end::Environment;
using end_to_end::ProgramRun;
using end_to_end::run_program_as_is;

/// A directory of this test's own, removed at its end.
class Scratch {
 public:
  Scratch() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("flags-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~Scratch() { std::filesystem::remove_all(path_); }
  /// Writes a file here and gives its whole path.
  std::string file(const std::string& name, const std::string& contents) const {
    std::ofstream(path_ / name, std::ios::binary) << contents;
    return (path_ / name).string();
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// Without the line GoogleTest's own main prints first.
std::string without_banner(std::string text) {
  const std::string banner = "Running main() from ./googletest/src/gtest_main.cc\n";
  if (text.starts_with(banner)) text.erase(0, banner.size());
  return text;
}

/// The tests a run started, sorted: from GoogleTest's console or Bridle's.
std::vector<std::string> tests_started(const std::string& out) {
  static const std::regex started(R"((?:^|\n)(?:\[ RUN      \] ([^ \n]+)|test ([^ \n]+) \.\.\.))");
  std::vector<std::string> names;
  for (std::sregex_iterator match(out.begin(), out.end(), started), end; match != end; ++match) {
    names.push_back((*match)[1].matched ? (*match)[1] : (*match)[2]);
  }
  std::sort(names.begin(), names.end());
  return names;
}

constexpr const char* kHelpStart =
    "This program contains tests written using Google Test. You can use the\n"
    "following command line flags to control its behavior:\n\nTest Selection:\n";

constexpr const char* kBridleAddition =
    "\nThis program runs its tests under Bridle: --bridle_help lists Bridle's options.\n"
    "They are spelled as GoogleTest's flags are, --bridle_NAME[=VALUE] (for example\n"
    "--bridle_test_threads=4 or --bridle_format=junit); HARNESS_* variables set them\n"
    "too, and every other argument is the program's own.\n";

const std::pair<const char*, const char*> kPrograms[] = {
    {NATIVE_SAMPLES_PATH, ADOPTED_SAMPLES_PATH},
    {NATIVE_FAILURE_FLAGS_PATH, ADOPTED_FAILURE_FLAGS_PATH},
};

// Every way GoogleTest comes to print its help: the native program's bytes
// (in colour too), its status, no test run; then Bridle's paragraph.
TEST(AdoptedHelp, IsGoogleTestsHelpThenBridlesParagraph) {
  Scratch scratch;
  const std::string unknown_line =
      scratch.file("unknown.txt", "--gtest_filter=*Passes\n\n--gtest_bogus\n");
  const std::string nested_file =
      scratch.file("nested.txt", "--gtest_flagfile=" + unknown_line + "\n");
  const std::vector<std::string> rows[] = {
      {"--help"},
      {"--gtest_help"},
      {"--help", "--gtest_color=yes"},
      {"--gtest_list_tests", "/gtest_bogus"},
      {"-gtest-filter=*", "--gtest_brief"},
      {"--gtest_flagfile=" + unknown_line},
      {"--gtest_flagfile=" + nested_file},
  };
  for (const auto& [native, adopted] : kPrograms) {
    for (const std::vector<std::string>& arguments : rows) {
      SCOPED_TRACE(std::string(adopted) + " " + arguments.back());
      const ProgramRun native_run = run_program_as_is(native, arguments);
      const ProgramRun adopted_run = run_program_as_is(adopted, arguments);
      EXPECT_EQ(native_run.exit_code, 0);
      EXPECT_EQ(adopted_run.exit_code, 0);
      EXPECT_TRUE(adopted_run.out.starts_with(kHelpStart)) << adopted_run.out;
      EXPECT_EQ(adopted_run.out, without_banner(native_run.out) + kBridleAddition);
      EXPECT_EQ(adopted_run.err, native_run.err);
    }
  }
}

// GoogleTest 1.12 to 1.18 take no short spelling of --help: as in the
// native program, -h, -? and /? are the program's and the tests run.
TEST(AdoptedHelp, ShortSpellingsRunTheTestsAsInGoogleTest) {
  for (const char* spelling : {"-h", "-?", "/?", "-help"}) {
    SCOPED_TRACE(spelling);
    const ProgramRun native = run_program_as_is(NATIVE_SAMPLES_PATH, {spelling});
    const ProgramRun adopted = run_program_as_is(ADOPTED_SAMPLES_PATH, {spelling});
    EXPECT_EQ(native.exit_code, 0);
    EXPECT_EQ(adopted.exit_code, 0);
    EXPECT_EQ(native.out.find("This program contains tests"), std::string::npos);
    EXPECT_EQ(adopted.out.find("This program contains tests"), std::string::npos);
    EXPECT_EQ(tests_started(adopted.out), tests_started(native.out));
    EXPECT_EQ(tests_started(adopted.out).size(), 48u);
  }
}

/// The ways an adopted program runs its cases.
const std::pair<std::string, Environment> kModes[] = {
    {"worker processes", {}},
    {"one worker process", {{"HARNESS_WORKER_PROCESSES", "1"}}},
    {"one process", {{"HARNESS_ISOLATE", "0"}}},
};

// The file's flags, filters and all, choose the tests as on the command
// line, in the native program and in each way the adopted one runs them.
TEST(AdoptedFlagFile, ItsFlagsWorkAsInTheNativeProgram) {
  Scratch scratch;
  const std::string flags = scratch.file(
      "flags.txt", "--gtest_filter=FailureFlags.*:-*Throws\n\n--gtest_color=no\n--gtest_brief=0\n");
  const std::vector<std::string> arguments = {"--gtest_flagfile=" + flags};
  const ProgramRun native = run_program_as_is(NATIVE_FAILURE_FLAGS_PATH, arguments);
  EXPECT_EQ(native.exit_code, 1);
  EXPECT_EQ(tests_started(native.out),
            (std::vector<std::string>{"FailureFlags.FailsAndGoesOn", "FailureFlags.Passes"}));
  for (const auto& [mode, environment] : kModes) {
    SCOPED_TRACE(mode);
    const ProgramRun adopted =
        run_program_as_is(ADOPTED_FAILURE_FLAGS_PATH, arguments, environment);
    EXPECT_NE(adopted.exit_code, 0) << adopted.out;
    EXPECT_EQ(tests_started(adopted.out), tests_started(native.out)) << adopted.out;
  }
}

// A file named from the folder the program started in is read there by a
// worker started afresh in a folder of its own (a main that starts a
// thread, HARNESS_ISOLATE=1), as by GoogleTest in the native program.
TEST(AdoptedFlagFile, ARelativeNameIsReadFromWhereTheProgramStarted) {
  Scratch scratch;
  scratch.file("flags.txt", "--gtest_filter=HelperA.*\n");
  const auto run_in_scratch = [&](const char* program, const std::string& variables) {
    return run_program_as_is(
        "/bin/sh",
        {"-c", "cd \"$1\" && exec env " + variables + " \"$0\" --gtest_flagfile=flags.txt", program,
         scratch.path().string()});
  };
  const ProgramRun native = run_in_scratch(NATIVE_THREADED_MAIN_PATH, "X=1");
  const ProgramRun adopted = run_in_scratch(ADOPTED_THREADED_MAIN_PATH, "HARNESS_ISOLATE=1");
  EXPECT_EQ(native.exit_code, 0) << native.err;
  EXPECT_EQ(adopted.exit_code, 0) << adopted.err;
  EXPECT_EQ(tests_started(native.out),
            (std::vector<std::string>{"HelperA.Answers", "HelperA.AnswersAgain"}));
  EXPECT_EQ(tests_started(adopted.out), tests_started(native.out)) << adopted.out;
}

// A file that cannot be read ends the program in InitGoogleTest, as
// GoogleTest ends it: its fatal message and an abort, no test run.
TEST(AdoptedFlagFile, AFileThatCannotBeReadEndsTheProgramAsInGoogleTest) {
  Scratch scratch;
  const std::vector<std::string> arguments = {"--gtest_flagfile=" +
                                              (scratch.path() / "missing.txt").string()};
  const ProgramRun native = run_program_as_is(NATIVE_FAILURE_FLAGS_PATH, arguments);
  const ProgramRun adopted = run_program_as_is(ADOPTED_FAILURE_FLAGS_PATH, arguments);
  EXPECT_EQ(adopted.exit_code, native.exit_code);
  EXPECT_EQ(adopted.err, native.err);
  EXPECT_NE(
      adopted.err.find("Unable to open file \"" + (scratch.path() / "missing.txt").string() + "\""),
      std::string::npos)
      << adopted.err;
  EXPECT_EQ(tests_started(adopted.out), std::vector<std::string>{});
}

/// A run through a shell that says how the program ended on its last line
/// of standard error: `status N`, 128 and the signal's number for a signal.
ProgramRun run_saying_status(const char* program, std::vector<std::string> arguments,
                             Environment environment) {
  arguments.insert(arguments.begin(), {"-c", "\"$0\" \"$@\"; echo \"status $?\" >&2", program});
  return run_program_as_is("/bin/sh", std::move(arguments), std::move(environment));
}

/// The tests a run reported with `verdict` (ok or FAILED), sorted: from
/// GoogleTest's console or Bridle's.
std::vector<std::string> tests_ended(const std::string& out, const std::string& verdict) {
  const std::string googletest = verdict == "ok" ? R"(\[       OK \])" : R"(\[  FAILED  \])";
  const std::regex ended("(?:^|\n)(?:" + googletest + " ([^ \n]+) \\(|test ([^ \n]+) \\.\\.\\. " +
                         verdict + ")");
  std::vector<std::string> names;
  for (std::sregex_iterator match(out.begin(), out.end(), ended), end; match != end; ++match) {
    names.push_back((*match)[1].matched ? (*match)[1] : (*match)[2]);
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// The tests that FAILURE_FLAGS_PROCESSES names, in the order they first
/// started, with `|` where the next ran in another process. (Cases whose
/// results a worker had not yet sent when it ended run again elsewhere.)
std::string processes_of(const std::string& noted) {
  std::istringstream lines(noted);
  std::string test;
  std::string process;
  std::string last;
  std::string shown;
  std::set<std::string> seen;
  while (lines >> test >> process) {
    if (!seen.insert(test).second) continue;
    if (!shown.empty()) shown += process == last ? " " : " | ";
    shown += test;
    last = process;
  }
  return shown;
}

struct FailureFlagRow {
  std::string name;
  std::vector<std::string> arguments;
  Environment environment;
  /// How the native program ended, after which tests (in one process).
  std::string native_status;
  std::string native_tests;
  /// What the native program's standard error holds.
  std::string native_says;
  /// Which tests the adopted program ran in which processes, and what its
  /// report holds.
  std::string adopted_tests;
  std::string adopted_says;
  /// Whether the failing test went on after its failure.
  bool goes_on;
};

const std::vector<std::string> kPassed = {"FailureFlags.Passes", "FailureFlagsAfter.AlsoPasses"};
const std::vector<std::string> kFailed = {"FailureFlags.FailsAndGoesOn", "FailureFlags.Throws"};

// Where the native program ends at a failure or an exception, the adopted
// one ends that test's worker (one here, running a test at a time) or its
// test, reports how, and runs the others.
TEST(AdoptedFailureFlags, EndTheTestWhereGoogleTestEndsTheProgram) {
  const FailureFlagRow rows[] = {
      {"no flag",
       {},
       {},
       "status 1",
       "Passes FailsAndGoesOn Throws AlsoPasses",
       "",
       "Passes FailsAndGoesOn Throws AlsoPasses",
       "thrown by the test",
       true},
      {"--gtest_throw_on_failure",
       {"--gtest_throw_on_failure"},
       {},
       "status 134",
       "Passes FailsAndGoesOn",
       "terminate called after throwing an instance of "
       "'testing::internal::GoogleTestFailureException'",
       "Passes FailsAndGoesOn Throws AlsoPasses",
       "GoogleTestFailureException",
       false},
      {"GTEST_THROW_ON_FAILURE=1",
       {},
       {{"GTEST_THROW_ON_FAILURE", "1"}},
       "status 134",
       "Passes FailsAndGoesOn",
       "terminate called after throwing an instance of "
       "'testing::internal::GoogleTestFailureException'",
       "Passes FailsAndGoesOn Throws AlsoPasses",
       "GoogleTestFailureException",
       false},
      {"--gtest_catch_exceptions=0",
       {"--gtest_catch_exceptions=0"},
       {},
       "status 134",
       "Passes FailsAndGoesOn Throws",
       "terminate called after throwing an instance of 'std::runtime_error'\n"
       "  what():  thrown by the test",
       "Passes FailsAndGoesOn Throws | AlsoPasses",
       "thrown by the test",
       true},
      {"GTEST_CATCH_EXCEPTIONS=0",
       {},
       {{"GTEST_CATCH_EXCEPTIONS", "0"}},
       "status 134",
       "Passes FailsAndGoesOn Throws",
       "terminate called after throwing an instance of 'std::runtime_error'",
       "Passes FailsAndGoesOn Throws | AlsoPasses",
       "thrown by the test",
       true},
      // The thrown exception is a failure too, which traps.
      {"--gtest_break_on_failure",
       {"--gtest_break_on_failure"},
       {},
       "status 133",
       "Passes FailsAndGoesOn",
       "",
       "Passes FailsAndGoesOn | Throws | AlsoPasses",
       "SIGTRAP",
       false},
      {"GTEST_BREAK_ON_FAILURE=1",
       {},
       {{"GTEST_BREAK_ON_FAILURE", "1"}},
       "status 133",
       "Passes FailsAndGoesOn",
       "",
       "Passes FailsAndGoesOn | Throws | AlsoPasses",
       "SIGTRAP",
       false},
      {"--gtest_stack_trace_depth=5",
       {"--gtest_stack_trace_depth=5"},
       {},
       "status 1",
       "Passes FailsAndGoesOn Throws AlsoPasses",
       "",
       "Passes FailsAndGoesOn Throws AlsoPasses",
       "thrown by the test",
       true},
  };
  Scratch scratch;
  const std::string noted = (scratch.path() / "processes.txt").string();
  for (const FailureFlagRow& row : rows) {
    SCOPED_TRACE(row.name);
    Environment environment = row.environment;
    environment.emplace_back("FAILURE_FLAGS_PROCESSES", noted);
    const ProgramRun native =
        run_saying_status(NATIVE_FAILURE_FLAGS_PATH, row.arguments, environment);
    EXPECT_TRUE(native.err.ends_with(row.native_status + "\n")) << native.err;
    EXPECT_NE(native.err.find(row.native_says), std::string::npos) << native.err;
    EXPECT_EQ(processes_of(end_to_end::file_text(noted)), row.native_tests);
    EXPECT_EQ(native.out.find("after the failure") != std::string::npos, row.goes_on) << native.out;
    std::filesystem::remove(noted);

    environment.emplace_back("HARNESS_WORKER_PROCESSES", "1");
    std::vector<std::string> arguments = row.arguments;
    arguments.emplace_back("--bridle_test_threads=1");
    const ProgramRun adopted =
        run_saying_status(ADOPTED_FAILURE_FLAGS_PATH, arguments, environment);
    const std::string said = adopted.out + adopted.err;
    EXPECT_TRUE(adopted.err.ends_with("status 1\n")) << adopted.err;
    EXPECT_EQ(processes_of(end_to_end::file_text(noted)), row.adopted_tests);
    EXPECT_EQ(tests_ended(adopted.out, "ok"), kPassed) << adopted.out;
    EXPECT_EQ(tests_ended(adopted.out, "FAILED"), kFailed) << adopted.out;
    EXPECT_NE(said.find(row.adopted_says), std::string::npos) << said;
    EXPECT_EQ(said.find("after the failure") != std::string::npos, row.goes_on) << said;
    std::filesystem::remove(noted);
  }
}

// Where suites share a process, a failure thrown by --gtest_throw_on_failure
// ends its test as it is, as GoogleTest's runner lets it through, rather
// than as one more failure, an exception thrown in the test body.
TEST(AdoptedFailureFlags, AThrownFailureEndsItsTestWhereSuitesShareAProcess) {
  const ProgramRun adopted = run_program_as_is(
      ADOPTED_FAILURE_FLAGS_PATH, {"--gtest_throw_on_failure"}, {{"HARNESS_SHARED_PROCESS", "1"}});
  const std::string said = adopted.out + adopted.err;
  EXPECT_EQ(adopted.exit_code, 1);
  EXPECT_EQ(tests_ended(adopted.out, "ok"), kPassed) << adopted.out;
  EXPECT_EQ(tests_ended(adopted.out, "FAILED"), kFailed) << adopted.out;
  EXPECT_NE(said.find("GoogleTestFailureException"), std::string::npos) << said;
  EXPECT_EQ(said.find("C++ exception with description \"tests/"), std::string::npos) << said;
  EXPECT_EQ(said.find("after the failure"), std::string::npos) << said;
}

// --bridle_help lists, after Bridle's options, what each of GoogleTest's
// flags for failures does here; no test runs.
TEST(AdoptedFailureFlags, BridlesHelpSaysWhatEachDoes) {
  const ProgramRun help = run_program_as_is(ADOPTED_FAILURE_FLAGS_PATH, {"--bridle_help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("Bridle's options in a program adopted from GoogleTest"))
      << help.out;
  EXPECT_NE(help.out.find("(see Bridle's README).\n\nGoogleTest's flags for failures, as Bridle "
                          "follows them in each test's\nworker process:\n"
                          "  --gtest_break_on_failure\n"
                          "      A failure traps (SIGTRAP), for a debugger; the trap ends the "
                          "test.\n"),
            std::string::npos)
      << help.out;
  EXPECT_TRUE(
      help.out.ends_with("  --gtest_flagfile=FILE\n      Read as GoogleTest reads it; by "
                         "workers, from where it started.\n"))
      << help.out;
  EXPECT_EQ(tests_started(help.out), std::vector<std::string>{});
}

// Death tests run in either style GoogleTest knows, passing and failing as
// in the native program; another is refused before any test runs, where
// GoogleTest would fail each death test.
TEST(AdoptedFailureFlags, DeathTestStylesAreGoogleTestsTwo) {
  for (const char* style : {"fast", "threadsafe"}) {
    SCOPED_TRACE(style);
    const std::string flag = std::string("--gtest_death_test_style=") + style;
    const ProgramRun native = run_program_as_is(NATIVE_DEATH_TESTS_PATH, {flag});
    const ProgramRun adopted = run_program_as_is(ADOPTED_DEATH_TESTS_PATH, {flag});
    EXPECT_EQ(native.exit_code, 1) << native.out;
    EXPECT_EQ(adopted.exit_code, 1) << adopted.out << adopted.err;
    EXPECT_EQ(tests_ended(adopted.out, "ok"), tests_ended(native.out, "ok"));
    EXPECT_EQ(tests_ended(adopted.out, "FAILED"), tests_ended(native.out, "FAILED"));
    EXPECT_EQ(tests_ended(adopted.out, "ok").size(), 4u) << adopted.out;
  }
  const std::pair<std::vector<std::string>, Environment> refused[] = {
      {{"--gtest_death_test_style=safe"}, {}},
      {{}, {{"GTEST_DEATH_TEST_STYLE", "safe"}}},
  };
  for (const auto& [arguments, environment] : refused) {
    const ProgramRun native = run_program_as_is(NATIVE_DEATH_TESTS_PATH, arguments, environment);
    const ProgramRun adopted = run_program_as_is(ADOPTED_DEATH_TESTS_PATH, arguments, environment);
    EXPECT_NE(native.out.find("Unknown death test style \"safe\" encountered"), std::string::npos)
        << native.out;
    // GoogleTest's status for a run that cannot start, as for a failed one.
    EXPECT_EQ(adopted.exit_code, 1);
    EXPECT_EQ(adopted.out, "");
    EXPECT_EQ(adopted.err,
              "error: --gtest_death_test_style=safe is not supported: GoogleTest's death tests "
              "know only fast and threadsafe\n");
  }
}

}  // namespace
