// What `bridle run` shows while and after it runs, and its runs of the
// failed cases again, as a user meets them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bridle/platform/process.hpp"
#include "bridle/platform/temp_dir.hpp"

namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

struct BridleRun {
  int status = -1;
  std::string out;
  std::string err;
};

/// Each test keeps its records of failed cases in a cache directory of its
/// own, so that neither the machine's nor another test's can change a run.
class BridleRunView : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = bridle::platform::TempDir::create();
    ASSERT_TRUE(made.has_value());
    cache_.emplace(std::move(*made));
  }

  Variables variables() const {
    Variables set = {{"XDG_CACHE_HOME", cache_->path().string()}};
    for (const char* name :
         {"HARNESS_PARTITION", "HARNESS_RETRIES", "HARNESS_CASE_TIMEOUT", "XML_OUTPUT_FILE",
          "TEST_SHARD_INDEX", "TEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS"})
      set.emplace_back(name, "");
    return set;
  }

  BridleRun run(std::vector<std::string> arguments, const Variables& extra = {}) const {
    arguments.insert(arguments.begin(), "run");
    auto set = variables();
    set.insert(set.end(), extra.begin(), extra.end());
    return finished(bridle::platform::run_process({.program = BRIDLE_PATH,
                                                   .arguments = std::move(arguments),
                                                   .environment = std::move(set),
                                                   .time_limit = std::chrono::seconds(120)}));
  }

  /// A command line as a POSIX shell reads it, where `bridle` is this
  /// build's.
  BridleRun run_in_shell(const std::string& command) const {
    auto set = variables();
    set.emplace_back("BRIDLE", BRIDLE_PATH);
    return finished(bridle::platform::run_process(
        {.program = "/bin/sh",
         .arguments = {"-c", "bridle() { \"$BRIDLE\" \"$@\"; }; " + command},
         .environment = std::move(set),
         .time_limit = std::chrono::seconds(120)}));
  }

  /// The one record the runs of this test made.
  std::filesystem::path record() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(cache_->path() / "bridle"))
      found.push_back(entry.path());
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? std::filesystem::path{} : found.front();
  }

  static BridleRun finished(const std::expected<bridle::platform::ProcessOutput,
                                                bridle::platform::PlatformError>& output) {
    EXPECT_TRUE(output.has_value());
    if (!output) return {};
    // The times are the parts that change.
    static const std::regex kRunTime("finished in [0-9.]+s");
    static const std::regex kCaseTime("\n    [0-9]+\\.[0-9]{3}s ");
    std::string out = std::regex_replace(output->standard_output, kRunTime, "finished in T");
    out = std::regex_replace(out, kCaseTime, "\n    T ");
    return {output->exit_code, std::move(out), output->standard_error};
  }

  std::optional<bridle::platform::TempDir> cache_;
};

std::vector<std::string> case_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);)
    if (line.starts_with("test ") && line.find(" ... ") != std::string::npos) lines.push_back(line);
  return lines;
}

std::vector<std::string> sorted(std::vector<std::string> lines) {
  std::ranges::sort(lines);
  return lines;
}

/// What follows the report's summary line.
std::string after_summary(const std::string& out) {
  const auto at = out.find("finished in T\n\n");
  return at == std::string::npos ? "(no summary)" : out.substr(at + 15);
}

const std::vector<std::string> kGtestFailed = {
    "test Hostile.Aborts ... FAILED",
    "test Hostile.ExitsWithZero ... FAILED",
    "test Plain.Fails ... FAILED",
    "test Plain.FailsTwice ... FAILED",
    "test Some/Numbers.IsSmall/2 ... FAILED",
};

const std::string kSlow = SLOW_DOCTEST_PATH;

// The slowest cases with their times, slowest first, then the command that
// runs the failed one again, its name quoted for the shell.
TEST_F(BridleRunView, ShowsTheSlowestCasesAndTheCommandForTheFailedOnes) {
  const auto two = run({kSlow, "--slowest", "2", "--test-threads", "2"});
  EXPECT_EQ(two.status, 101);
  EXPECT_EQ(after_summary(two.out),
            "slowest cases:\n"
            "    T sleeps 900 ms\n"
            "    T fails after 300 ms, it's said\n"
            "\n"
            "to run the failed cases again:\n"
            "    bridle run " +
                kSlow + " --exact 'fails after 300 ms, it'\\''s said'\n\n");
  // The times are the cases' own.
  std::smatch slowest;
  const auto timed = bridle::platform::run_process({.program = BRIDLE_PATH,
                                                    .arguments = {"run", kSlow, "--slowest=1"},
                                                    .environment = variables()});
  ASSERT_TRUE(timed.has_value());
  ASSERT_TRUE(std::regex_search(timed->standard_output, slowest,
                                std::regex("slowest cases:\n    ([0-9.]+)s sleeps 900 ms\n\n")))
      << timed->standard_output;
  EXPECT_GE(std::stod(slowest[1].str()), 0.85);

  // By default the five slowest, here all four; none with 0.
  const auto all = run({kSlow});
  EXPECT_NE(
      all.out.find("slowest cases:\n    T sleeps 900 ms\n    T fails after 300 ms, it's said\n"
                   "    T "),
      std::string::npos)
      << all.out;
  EXPECT_EQ(std::ranges::count(after_summary(all.out), '\n'), 1 + 4 + 1 + 3);
  const auto none = run({kSlow, "--slowest", "0"});
  EXPECT_EQ(after_summary(none.out),
            "to run the failed cases again:\n"
            "    bridle run " +
                kSlow + " --exact 'fails after 300 ms, it'\\''s said'\n\n");
  // A document on standard output stays whole.
  const auto json = bridle::platform::run_process(
      {.program = BRIDLE_PATH,
       .arguments = {"run", kSlow, "--format", "json", "-Z", "unstable-options"},
       .environment = [&] {
         auto set = variables();
         set.emplace_back("HARNESS_DEV_BUILD", "1");
         return set;
       }()});
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(json->standard_output.find("slowest"), std::string::npos) << json->standard_output;
  EXPECT_EQ(json->standard_output.find("again"), std::string::npos) << json->standard_output;
  EXPECT_TRUE(json->standard_output.ends_with("}\n")) << json->standard_output;
}

// The command's own options stand in its help beside the harness's, and a
// bad one stops it before anything runs.
TEST_F(BridleRunView, TakesItsOwnOptionsBesideTheHarnesss) {
  const auto help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* block :
       {"\n        --slowest N     After the run, show the N slowest cases with their\n",
        "\n        --rerun-failed  Run only the cases that failed in the last run of the\n",
        "\n        --failed-first  Run the cases that failed in the last run of the same\n"})
    EXPECT_NE(help.out.find(block), std::string::npos) << block << help.out;
  const auto bad = run({kSlow, "--slowest", "some"});
  EXPECT_EQ(bad.status, 101);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "error: argument for --slowest must be a whole number (was some)\n");
}

// The command printed after a failed run, run by a shell, runs exactly the
// failed cases.
TEST_F(BridleRunView, TheCommandPrintedRunsJustTheFailedCasesAgain) {
  const auto first = run({GTEST_PROGRAM_PATH, "--slowest", "0"});
  EXPECT_EQ(first.status, 101);
  const std::string command =
      "bridle run " + std::string(GTEST_PROGRAM_PATH) +
      " --exact Hostile.Aborts Hostile.ExitsWithZero Plain.Fails Plain.FailsTwice "
      "Some/Numbers.IsSmall/2";
  EXPECT_EQ(after_summary(first.out), "to run the failed cases again:\n    " + command + "\n\n");
  const auto again = run_in_shell(command);
  EXPECT_EQ(again.status, 101);
  EXPECT_EQ(sorted(case_lines(again.out)), kGtestFailed);
  EXPECT_NE(again.out.find("test result: FAILED. 0 passed; 5 failed; 0 ignored; 0 measured; 7 "
                           "filtered out;"),
            std::string::npos)
      << again.out;

  // A repeated run names each failed case once, as it is named, not by
  // the name of its run.
  const auto repeated = run({GTEST_PROGRAM_PATH, "--slowest", "0"}, {{"HARNESS_REPEAT", "2"}});
  EXPECT_NE(repeated.out.find("(run 2 of 2)"), std::string::npos) << repeated.out;
  EXPECT_EQ(after_summary(repeated.out), "to run the failed cases again:\n    " + command + "\n\n");

  // A name quoted for the shell reads back as itself.
  const auto slow = run({kSlow, "--slowest", "0"});
  const auto line_at = slow.out.find("    bridle run ");
  ASSERT_NE(line_at, std::string::npos) << slow.out;
  const auto slow_again =
      run_in_shell(slow.out.substr(line_at + 4, slow.out.find('\n', line_at) - line_at - 4));
  EXPECT_EQ(case_lines(slow_again.out),
            std::vector<std::string>{"test fails after 300 ms, it's said ... FAILED"});
}

// The failed cases of the last run of the same program, and only those;
// with none known, nothing runs, as standard error says.
TEST_F(BridleRunView, RerunFailedRunsOnlyTheLastRunsFailures) {
  const auto before = run({GTEST_PROGRAM_PATH, "--rerun-failed"});
  EXPECT_EQ(before.status, 0);
  EXPECT_EQ(before.out, "");
  EXPECT_EQ(before.err,
            "note: no failed case to run again: no earlier run of these programs is recorded\n");

  EXPECT_EQ(run({GTEST_PROGRAM_PATH}).status, 101);
  for (int time = 0; time < 2; ++time) {
    // Still failing, they stay the record's.
    const auto again = run({GTEST_PROGRAM_PATH, "--rerun-failed", "--slowest", "0"});
    EXPECT_EQ(again.status, 101);
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(sorted(case_lines(again.out)), kGtestFailed);
    EXPECT_NE(again.out.find("0 passed; 5 failed; 0 ignored; 0 measured; 7 filtered out;"),
              std::string::npos)
        << again.out;
  }
  // The same program, its path written otherwise, has the same record.
  const auto program = std::filesystem::path(GTEST_PROGRAM_PATH);
  const auto spelled = run({(program.parent_path() / "." / program.filename()).string(),
                            "--rerun-failed", "--slowest", "0"});
  EXPECT_EQ(sorted(case_lines(spelled.out)), kGtestFailed) << spelled.err;
  // A filter narrows them further.
  const auto narrowed = run({GTEST_PROGRAM_PATH, "--rerun-failed", "Plain"});
  EXPECT_EQ(sorted(case_lines(narrowed.out)),
            (std::vector<std::string>{"test Plain.Fails ... FAILED",
                                      "test Plain.FailsTwice ... FAILED"}));

  // A run with no failure leaves none to run again.
  EXPECT_EQ(run({GTEST_PROGRAM_PATH, "Plain.Passes"}).status, 0);
  const auto passed = run({GTEST_PROGRAM_PATH, "--rerun-failed"});
  EXPECT_EQ(passed.status, 0);
  EXPECT_EQ(passed.out, "");
  EXPECT_EQ(passed.err,
            "note: no failed case to run again: the last run of these programs had none\n");

  // A record that cannot be read is no record.
  const auto kept = record();
  std::ofstream(kept, std::ios::trunc) << "something else\n";
  const auto garbled = run({GTEST_PROGRAM_PATH, "--rerun-failed"});
  EXPECT_EQ(garbled.status, 0);
  EXPECT_EQ(garbled.err, "note: no failed case to run again: the record of the last run, " +
                             kept.string() + ", could not be read\n");
}

// With one worker the order is the run's: the failed cases first.
TEST_F(BridleRunView, FailedFirstRunsThemBeforeTheRest) {
  EXPECT_EQ(run({GTEST_PROGRAM_PATH}).status, 101);
  const auto ordered = run({GTEST_PROGRAM_PATH, "--failed-first", "--test-threads", "1"});
  EXPECT_EQ(ordered.status, 101);
  const auto lines = case_lines(ordered.out);
  ASSERT_EQ(lines.size(), 12u) << ordered.out;
  EXPECT_EQ(sorted({lines.begin(), lines.begin() + 5}), kGtestFailed) << ordered.out;
  EXPECT_EQ(sorted({lines.begin() + 5, lines.end()}),
            (std::vector<std::string>{
                "test Plain.Passes ... ok", "test Plain.PrintsOnBothStreams ... ok",
                "test Plain.Skips ... ignored, tests/frameworks/gtest_program.cpp:13: Skipped",
                "test Some/Numbers.IsSmall/0 ... ok", "test Some/Numbers.IsSmall/1 ... ok",
                "test Typed/0.HasSize ... ok", "test Typed/1.HasSize ... ok"}));
}

/// The report of slow_doctest's run, but for the order of its case lines.
const std::string kSlowReportTail =
    "\nfailures:\n"
    "\n---- fails after 300 ms, it's said stdout ----\n"
    "note: tests/frameworks/slow_doctest.cpp:21: CHECK\n"
    "  1 == 2\n"
    "  with expansion: 1 == 2\n"
    "\nfailures:\n"
    "    fails after 300 ms, it's said\n"
    "\ntest result: FAILED. 3 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
    "finished in T\n\n"
    "slowest cases:\n"
    "    T sleeps 900 ms\n\n"
    "to run the failed cases again:\n"
    "    bridle run " +
    kSlow + " --exact 'fails after 300 ms, it'\\''s said'\n\n";

const std::vector<std::string> kSlowCaseLines = {"test fails after 300 ms, it's said ... FAILED",
                                                 "test it's quick too ... ok", "test quick ... ok",
                                                 "test sleeps 900 ms ... ok"};

/// The report without its case lines, which a parallel run writes in the
/// order its cases end.
std::string without_case_lines(const std::string& out) {
  std::string rest;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);)
    if (!(line.starts_with("test ") && line.find(" ... ") != std::string::npos))
      rest += line + "\n";
  return rest;
}

TEST_F(BridleRunView, ShowsNoStatusLineWhereStandardOutputIsNoTerminal) {
  const auto piped = run({kSlow, "--test-threads", "2", "--slowest", "1"});
  EXPECT_EQ(piped.status, 101);
  EXPECT_EQ(piped.out.find('\r'), std::string::npos);
  EXPECT_EQ(sorted(case_lines(piped.out)), kSlowCaseLines);
  EXPECT_EQ(without_case_lines(piped.out), "\nrunning 4 tests\n" + kSlowReportTail);
}

struct TerminalRun {
  int status = -1;
  std::string transcript;
};

/// Runs bridle with standard output on a pseudo-terminal of `columns`
/// columns that passes bytes unchanged, standard input and error on the
/// null device.
TerminalRun run_on_terminal(const std::vector<std::string>& arguments, const Variables& variables,
                            unsigned short columns) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return {};
  const std::string terminal = ::ptsname(master);
  std::vector<std::string> words = {BRIDLE_PATH, "run"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int slave = ::open(terminal.c_str(), O_RDWR);
    termios mode{};
    ::tcgetattr(slave, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave, TCSANOW, &mode);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    ::ioctl(slave, TIOCSWINSZ, &size);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(slave, 1);
    ::dup2(null, 2);
    ::close(master);
    for (const auto& [name, value] : variables) {
      if (value.empty()) {
        ::unsetenv(name.c_str());
      } else {
        ::setenv(name.c_str(), value.c_str(), 1);
      }
    }
    ::execv(BRIDLE_PATH, argv.data());
    ::_exit(127);
  }
  TerminalRun run;
  char buffer[4096];
  while (true) {
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got > 0) {
      run.transcript.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      // The terminal's other end closed with the run (EIO).
      break;
    }
  }
  ::close(master);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

/// The transcript without its status lines, each drawn where a line starts
/// and erased whole (a carriage return, a space per character it showed,
/// another carriage return) before anything else is written; the lines it
/// drew are added to `drawn`. A line not erased so stays, and fails the
/// comparison.
std::string without_status_lines(const std::string& transcript, std::vector<std::string>& drawn) {
  std::string rest;
  std::size_t i = 0;
  while (i < transcript.size()) {
    const bool line_start = rest.empty() || rest.back() == '\n';
    if (line_start && transcript[i] == '[') {
      const auto end = transcript.find('\r', i);
      if (end == std::string::npos) break;
      const std::string text = transcript.substr(i, end - i);
      std::size_t characters = 0;
      for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      const std::string erase = "\r" + std::string(characters, ' ') + "\r";
      if (text.find('\n') == std::string::npos &&
          transcript.compare(end, erase.size(), erase) == 0) {
        drawn.push_back(text);
        i = end + erase.size();
        continue;
      }
    }
    rest += transcript[i++];
  }
  return rest;
}

// On a terminal a status line stands below the results while cases run,
// updated in place, and is gone when the run ends: what stays is the report.
TEST_F(BridleRunView, ShowsAStatusLineOnATerminalAndErasesIt) {
  constexpr unsigned short kColumns = 100;
  auto set = variables();
  const auto run = run_on_terminal(
      {kSlow, "--test-threads", "2", "--slowest", "1", "--color", "never"}, set, kColumns);
  EXPECT_EQ(run.status, 101);
  std::vector<std::string> drawn;
  const std::string report =
      std::regex_replace(std::regex_replace(without_status_lines(run.transcript, drawn),
                                            std::regex("finished in [0-9.]+s"), "finished in T"),
                         std::regex("\n    [0-9]+\\.[0-9]{3}s "), "\n    T ");
  EXPECT_EQ(sorted(case_lines(report)), kSlowCaseLines) << run.transcript;
  EXPECT_EQ(without_case_lines(report), "\nrunning 4 tests\n" + kSlowReportTail) << run.transcript;

  ASSERT_FALSE(drawn.empty()) << run.transcript;
  EXPECT_TRUE(drawn.front().starts_with("[0/4] 0 failed, 0s")) << drawn.front();
  // The long case is named while it runs, and the counts follow the
  // results, however the cases are dealt into batches.
  EXPECT_TRUE(std::ranges::any_of(drawn, [](const std::string& line) {
    return std::regex_match(
        line, std::regex(R"(\[[0-3]/4\] [01] failed, [0-9]+s; running: sleeps 900 ms [0-9]+s.*)"));
  })) << run.transcript;
  EXPECT_TRUE(std::ranges::any_of(drawn, [](const std::string& line) {
    return std::regex_match(line, std::regex(R"(\[[1-3]/4\] [01] failed, [0-9]+s; running: .*)"));
  })) << run.transcript;
  for (const auto& line : drawn) EXPECT_LT(line.size(), kColumns) << line;
}

}  // namespace
