// Runs of a small harness program whose cases pass, fail, print, are ignored
// or expect to abort, as the harness reports them.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "bridle/platform/temp_dir.hpp"
#include "tests/program_run.hpp"

namespace {

using end_to_end::run_program;

// The build defines the path of the suite program and, for site_of(), that of its source. The two
// must belong together, or the expected positions will not match the reported ones.
const std::string kSuite = SAMPLE_SUITE_PATH;
// The runs in these tests that pass `-Z unstable-options` also set this variable, some through
// this constant and some in a list with others.
const end_to_end::Environment kDevBuild = {{"HARNESS_DEV_BUILD", "1"}};

/// "tests/sample_suite.cpp:LINE:COLUMN" of the check on the line that holds
/// `needle`, the column being that of its opening parenthesis, where the
/// compiler places a call's position.
std::string site_of(std::string_view needle) {
  // Reads the source at test time, so that checks can move within the sample suite without changes
  // to the expected texts here. The first line holding `needle` wins, so it has to be specific
  // enough to occur first at the intended check.
  std::ifstream source(SAMPLE_SUITE_SOURCE);
  std::size_t number = 0;
  for (std::string line; std::getline(source, line);) {
    // Counted before the search, because compilers number lines from 1.
    ++number;
    if (auto at = line.find(needle); at != std::string::npos) {
      // find() counts from 0 and columns from 1. With "bridle::check_eq(1, 0)" indented by two
      // spaces, the parenthesis is at index 18, which gives column 19. The search for it starts at
      // the needle, so an earlier parenthesis on the line is not taken.
      return "tests/sample_suite.cpp:" + std::to_string(number) + ":" +
             std::to_string(line.find('(', at) + 1);
    }
  }
  // Ends up in the expected text, so the failing comparison itself names the needle that is no
  // longer in the source.
  return "<not found: " + std::string(needle) + ">";
}

// Takes both lists by value, so the caller's lists stay as they are. The additions go after the
// existing arguments.
std::vector<std::string> with(std::vector<std::string> arguments, std::vector<std::string> more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

TEST(HarnessRun, SerialPrettyRunWithFailures) {
  // The three words select by part of a name. The cases then run in order of name, not in the
  // order of the words, so the fail_ cases come first.
  auto run = run_program(kSuite, {"--test-threads", "1", "fail_", "pass_", "ignore_"});
  EXPECT_EQ(run.exit_code, 101);
  // Compares the complete report, blank lines included. TID and T stand where the thread's number
  // and the time would differ from run to run. The backtrace note follows the first failure only,
  // and the byte that is not valid UTF-8 appears as the replacement character. The counts 2 + 3 +
  // 2 make the 7 tests run, and with 8 filtered out the suite has 15.
  EXPECT_EQ(
      run.out,
      "\nrunning 7 tests\n"
      "test fail_assert ... FAILED\n"
      "test fail_prints ... FAILED\n"
      "test fail_utf8 ... FAILED\n"
      "test ignore_plain ... ignored\n"
      "test ignore_reason ... ignored, takes too long\n"
      "test pass_plain ... ok\n"
      "test pass_prints ... ok\n"
      "\nfailures:\n\n"
      "---- fail_assert stdout ----\n"
      "\nthread 'fail_assert' (TID) panicked at " +
          site_of("bridle::check_eq(1, 0)") +
          ":\n"
          "assertion `left == right` failed\n  left: 1\n right: 0\n"
          "note: run with `HARNESS_BACKTRACE=1` environment variable to display a backtrace\n\n"
          "---- fail_prints stdout ----\n"
          "before failing\non stderr\n"
          "\nthread 'fail_prints' (TID) panicked at " +
          site_of("bridle::fail(\"custom failure\")") +
          ":\ncustom failure\n\n"
          "---- fail_utf8 stdout ----\n"
          "bad \xEF\xBF\xBD byte\n"
          "\nthread 'fail_utf8' (TID) panicked at " +
          site_of("bridle::fail(\"after bad bytes\")") +
          ":\nafter bad bytes\n\n"
          "\nfailures:\n    fail_assert\n    fail_prints\n    fail_utf8\n"
          "\ntest result: FAILED. 2 passed; 3 failed; 2 ignored; 0 measured; 8 filtered out; "
          "finished in T\n\n");
  // What fail_prints wrote to standard error is in its captured section above, so nothing is left
  // for the program's own.
  EXPECT_EQ(run.err, "");
}

TEST(HarnessRun, ShouldPanicBenchAndIgnoredModes) {
  auto panics = run_program(kSuite, {"--test-threads", "1", "panic_"});
  EXPECT_EQ(panics.exit_code, 101);
  // A case that expects an abort has its verdict turned round: it is ok when the abort comes and
  // fails when the body simply ends. The marker "- should panic" is part of the line printed for
  // it.
  EXPECT_NE(panics.out.find("test panic_expected - should panic ... ok\n"), std::string::npos);
  EXPECT_NE(panics.out.find("test panic_missing - should panic ... FAILED\n"), std::string::npos);
  EXPECT_NE(panics.out.find("\nfailures:\n\n---- panic_missing stdout ----\n"
                            "note: test did not panic as expected at tests/sample_suite.cpp:1:1\n"),
            std::string::npos)
      << panics.out;

  // --bench without --test reports every plain case ignored without running
  // it, and measures the benchmarks.
  auto bench = run_program(kSuite, {"--bench", "--test-threads", "2", "fail_assert", "bench"});
  // The status is 0 although fail_assert was selected, because its body never runs in this mode.
  EXPECT_EQ(bench.exit_code, 0);
  EXPECT_NE(bench.out.find("test fail_assert ... ignored\ntest bench_plain ... bench: "),
            std::string::npos)
      << bench.out;
  // One case ignored and one benchmark measured, with 13 filtered out, again make 15.
  EXPECT_TRUE(
      bench.out.ends_with("test result: ok. 0 passed; 0 failed; 1 ignored; 1 measured; "
                          "13 filtered out; finished in T\n\n"))
      << bench.out;

  // Here the two ignored cases run and pass, each shown as one dot in the quiet format. Without
  // --include-ignored the quiet format shows the letter i, as the next test expects.
  auto include = run_program(kSuite, {"--include-ignored", "-q", "ignore_"});
  EXPECT_EQ(include.out,
            "\nrunning 2 tests\n..\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; "
            "13 filtered out; finished in T\n\n");
}

TEST(HarnessRun, TerseSingleIgnoredCaseWithReason) {
  // The quiet format has room for one letter per case, so the reason for ignoring follows after
  // the summary.
  auto run = run_program(kSuite, {"-q", "--exact", "ignore_reason"});
  EXPECT_EQ(run.out,
            "\nrunning 1 test\ni\ntest result: ok. 0 passed; 0 failed; 1 ignored; 0 measured; "
            "14 filtered out; finished in T\n\n"
            "test: ignore_reason, ignore_message: takes too long\n\n");
}

// Without capture the abort report goes to standard error at once and the
// failures section lists only the name.
TEST(HarnessRun, NoCapture) {
  // Two passes ask for the same thing, first through the variable and then through the option, and
  // must give the same output.
  for (auto environment :
       {end_to_end::Environment{{"HARNESS_NOCAPTURE", "1"}}, end_to_end::Environment{}}) {
    // The option is added only in the pass with an empty environment, so each pass tests one way
    // alone.
    auto arguments =
        environment.empty() ? std::vector<std::string>{"--no-capture"} : std::vector<std::string>{};
    auto run = run_program(
        kSuite, with(arguments, {"--test-threads", "1", "--exact", "fail_prints"}), environment);
    EXPECT_EQ(run.exit_code, 101);
    // The name is written before the case starts, so the case's own output lands behind "... " and
    // the verdict begins a line of its own. The first failures section is empty because nothing
    // was captured.
    EXPECT_EQ(run.out,
              "\nrunning 1 test\ntest fail_prints ... before failing\nFAILED\n"
              "\nfailures:\n\nfailures:\n    fail_prints\n"
              "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 14 filtered out; "
              "finished in T\n\n");
    // Only the start is compared. What follows the message on standard error is left open.
    EXPECT_TRUE(run.err.starts_with("on stderr\n\nthread 'fail_prints' (TID) panicked at " +
                                    site_of("bridle::fail(\"custom failure\")") +
                                    ":\ncustom failure\n"))
        << run.err;
  }
}

TEST(HarnessRun, ShowOutputAndLogFile) {
  auto run = run_program(kSuite, {"--show-output", "--test-threads", "1", "pass_"});
  EXPECT_EQ(run.exit_code, 0);
  // pass_plain prints nothing, so it has no output block but still appears in the list of names.
  EXPECT_NE(run.out.find("\nsuccesses:\n\n---- pass_prints stdout ----\nhello from pass_prints\n\n"
                         "\nsuccesses:\n    pass_plain\n    pass_prints\n"),
            std::string::npos)
      << run.out;

  auto dir = bridle::platform::TempDir::create();
  ASSERT_TRUE(dir);
  auto log = dir->path() / "run.log";
  auto logged = run_program(kSuite, {"--logfile", log.string(), "--test-threads", "1", "pass_",
                                     "ignore_", "fail_assert"});
  // The warning has no line break of its own. The one that normally opens the report ends it, so
  // the blank line before "running" is missing here.
  EXPECT_TRUE(logged.out.starts_with("warning: `--logfile` is deprecated\nrunning 5 tests\n"))
      << logged.out;
  std::stringstream lines;
  // Streams the whole file into the buffer, and the stream closes at the end of the statement. The
  // log has one line per case with the verdict first, and a reason for ignoring stands between
  // verdict and name.
  lines << std::ifstream(log).rdbuf();
  EXPECT_EQ(lines.str(),
            "failed fail_assert\nignored ignore_plain\nignored: takes too long ignore_reason\n"
            "ok pass_plain\nok pass_prints\n");
}

// Colour comes from the terminal description: green "ok", red "FAILED".
TEST(HarnessRun, ColourThroughTheTerminalDescription) {
  // For xterm, \x1b[32m switches to green and \x1b(B\x1b[m resets it, as the description defines
  // them. The sequences are compared exactly.
  auto run =
      run_program(kSuite, {"--color", "always", "--test-threads", "1", "--exact", "pass_plain"},
                  {{"TERM", "xterm"}});
  EXPECT_NE(run.out.find("test pass_plain ... \x1b[32mok\x1b(B\x1b[m\n"), std::string::npos)
      << run.out;
  // The description of "dumb" has no colours, so even `--color always` gives plain text.
  auto plain =
      run_program(kSuite, {"--color", "always", "--exact", "pass_plain"}, {{"TERM", "dumb"}});
  EXPECT_NE(plain.out.find("test pass_plain ... ok\n"), std::string::npos) << plain.out;
  // A time past the critical duration is red, past the warn duration yellow.
  auto timed = run_program(
      kSuite,
      {"-Z", "unstable-options", "--report-time", "--color", "always", "--exact", "pass_plain"},
      {{"TERM", "xterm"}, {"HARNESS_DEV_BUILD", "1"}, {"HARNESS_TIME_INTEGRATION", "0,0"}});
  EXPECT_NE(timed.out.find("\x1b[32mok\x1b(B\x1b[m\x1b[31m <T>\x1b(B\x1b[m\n"), std::string::npos)
      << timed.out;
  // The warn limit stays 0 while the critical one is far above what pass_plain takes, so the time
  // falls between them and turns yellow.
  auto warned = run_program(
      kSuite,
      {"-Z", "unstable-options", "--report-time", "--color", "always", "--exact", "pass_plain"},
      {{"TERM", "xterm"}, {"HARNESS_DEV_BUILD", "1"}, {"HARNESS_TIME_INTEGRATION", "0,100000"}});
  EXPECT_NE(warned.out.find("\x1b[33m <T>\x1b(B\x1b[m\n"), std::string::npos) << warned.out;
  // The option wins over a terminal that could show colour: no escape character may appear
  // anywhere.
  auto never =
      run_program(kSuite, {"--color", "never", "--exact", "pass_plain"}, {{"TERM", "xterm"}});
  EXPECT_EQ(never.out.find('\x1b'), std::string::npos);
}

TEST(HarnessRun, ShuffledRunNamesItsSeed) {
  // Checks the heading alone. The order that seed 7 gives is left open, so a change of the
  // shuffling does not break this test.
  auto run = run_program(
      kSuite, {"-Z", "unstable-options", "--shuffle-seed", "7", "pass_", "fail_assert"}, kDevBuild);
  EXPECT_TRUE(run.out.starts_with("\nrunning 3 tests (shuffle seed: 7)\n")) << run.out;
}

// With several workers, results come in the order the cases finish.
TEST(HarnessRun, ParallelResultsInFinishingOrder) {
  // The 400 in SAMPLE_SLEEP_MS keeps sleep_a busy on one worker while pass_plain ends on the
  // other. It leaves a margin for a slow machine, so lowering it can make the order uncertain.
  auto run = run_program(kSuite, {"--test-threads", "2", "--exact", "sleep_a", "pass_plain"},
                         {{"SAMPLE_SLEEP_MS", "400"}});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(
      run.out.starts_with("\nrunning 2 tests\ntest pass_plain ... ok\ntest sleep_a ... ok\n"))
      << run.out;
}

TEST(HarnessRun, LongRunningWarningOnlyInParallelRuns) {
  // The sleep of 600 has to be well above the limit of 200, so that the warning is due before the
  // case ends. The warning's text says 60 seconds whatever the variable sets.
  end_to_end::Environment environment = {{"SAMPLE_SLEEP_MS", "600"}, {"SAMPLE_WARN_MS", "200"}};
  // A single case with two threads allowed still counts as parallel: the number of threads
  // decides, not that of the cases.
  auto parallel = run_program(kSuite, {"--test-threads", "2", "--exact", "sleep_a"}, environment);
  EXPECT_TRUE(parallel.out.starts_with(
      "\nrunning 1 test\ntest sleep_a has been running for over 60 seconds\ntest sleep_a ... ok\n"))
      << parallel.out;
  auto serial = run_program(kSuite, {"--test-threads", "1", "--exact", "sleep_a"}, environment);
  EXPECT_EQ(serial.out.find("has been running"), std::string::npos);
}

// On threads of one worker process or spread over several.
TEST(HarnessRun, FailFastStopsStartingCases) {
  for (const char* workers : {"1", "2", "4"}) {
    SCOPED_TRACE(workers);
    auto run =
        run_program(kSuite,
                    {"-Z", "unstable-options", "--fail-fast", "--test-threads", "4", "--exact",
                     "fail_assert", "sleep_a", "sleep_b", "pass_plain", "pass_prints"},
                    {{"HARNESS_DEV_BUILD", "1"},
                     {"SAMPLE_SLEEP_MS", "2000"},
                     {"HARNESS_WORKER_PROCESSES", workers}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.out.find("sleep_"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("test fail_assert ... FAILED\n"), std::string::npos);
    EXPECT_NE(run.out.find(" 1 failed;"), std::string::npos);
  }
}

// With one worker the run stops right after the first failure: the cases
// after it in start order never start.
TEST(HarnessRun, FailFastWithOneWorker) {
  // The arguments put pass_plain first, but cases start in order of name, so fail_assert comes
  // first. That is why the summary below shows 0 passed.
  auto run = run_program(kSuite,
                         {"-Z", "unstable-options", "--fail-fast", "--test-threads", "1", "--exact",
                          "pass_plain", "fail_assert", "pass_prints", "sleep_a"},
                         {{"HARNESS_DEV_BUILD", "1"}, {"SAMPLE_SLEEP_MS", "10"}});
  EXPECT_EQ(run.exit_code, 101);
  EXPECT_TRUE(
      run.out.starts_with("\nrunning 4 tests\ntest fail_assert ... FAILED\n"
                          "\nfailures:\n"))
      << run.out;
  EXPECT_NE(run.out.find("test result: FAILED. 0 passed; 1 failed; 0 ignored;"), std::string::npos)
      << run.out;
}

// A log file that cannot be created ends the run before any case starts.
TEST(HarnessRun, LogFileThatCannotBeCreated) {
  auto run = run_program(kSuite, {"--logfile", "/nonexistent/folder/run.log", "pass_plain"});
  EXPECT_EQ(run.exit_code, 101);
  // The full output: no "running" line follows, which shows that the run ended before its first
  // case. The warning again stands without a line break.
  EXPECT_EQ(run.out, "warning: `--logfile` is deprecated");
  EXPECT_EQ(run.err,
            "error: io error when listing tests: os error 2 (system): No such file or directory\n");
}

// Benchmarks are measured after the cases, one at a time.
TEST(HarnessRun, BenchmarksRunAfterTheCases) {
  // --test beside --bench makes the plain cases run as well, whereas --bench alone reports them as
  // ignored.
  auto run = run_program(kSuite, {"--bench", "--test", "--test-threads", "2", "--exact",
                                  "bench_plain", "pass_plain", "pass_prints"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  auto bench = run.out.find("test bench_plain ... ");
  // Must be fatal: npos is the largest value, so with the benchmark missing any position found
  // would be below it and the comparisons would prove nothing. A missing plain case is caught
  // anyway, since its npos is not below `bench`.
  ASSERT_NE(bench, std::string::npos) << run.out;
  EXPECT_LT(run.out.find("test pass_plain ... ok\n"), bench) << run.out;
  EXPECT_LT(run.out.find("test pass_prints ... ok\n"), bench) << run.out;
}

// Colour is chosen automatically only for a terminal, and never when capture
// is off: the cases' own output would land between the colour sequences.
TEST(HarnessRun, AutomaticColourOnATerminalUnlessCaptureIsOff) {
  // The script tool runs the command on a pseudo-terminal, which the usual captured run does not
  // offer. -c takes one command line, so the path is put in single quotes for the shell; -q drops
  // the tool's own messages, -e passes on the status, and /dev/null takes its recording.
  auto on_terminal = [](const std::string& extra) {
    return run_program("/usr/bin/script",
                       {"-qec", "'" + kSuite + "' --exact pass_plain " + extra, "/dev/null"},
                       {{"TERM", "xterm"}});
  };
  auto captured = on_terminal("");
  EXPECT_NE(captured.out.find("\x1b["), std::string::npos) << captured.out;
  auto uncaptured = on_terminal("--no-capture");
  // Makes sure that the case did run, as an empty output would satisfy the check for no colour
  // too.
  EXPECT_NE(uncaptured.out.find("test pass_plain ... ok"), std::string::npos) << uncaptured.out;
  EXPECT_EQ(uncaptured.out.find("\x1b["), std::string::npos) << uncaptured.out;
}

TEST(HarnessRun, EnsureTimeFailsSlowPassingCases) {
  auto dir = bridle::platform::TempDir::create();
  ASSERT_TRUE(dir);
  auto log = dir->path() / "timed.log";
  // Limits of "0,0" make any passing case too slow. fail_assert is there to show that a case which
  // fails by itself keeps its plain verdict and gets no mention of the time limit.
  auto run = run_program(kSuite,
                         {"-Z", "unstable-options", "--ensure-time", "--test-threads", "1",
                          "--logfile", log.string(), "--exact", "pass_plain", "fail_assert"},
                         {{"HARNESS_DEV_BUILD", "1"}, {"HARNESS_TIME_INTEGRATION", "0,0"}});
  std::stringstream lines;
  lines << std::ifstream(log).rdbuf();
  // The log is read straight from the file, so its times are replaced by <T> here before the
  // comparison.
  EXPECT_EQ(end_to_end::normalised(lines.str()),
            "failed fail_assert <T>\nfailed (time limit exceeded) pass_plain <T>\n");
  EXPECT_EQ(run.exit_code, 101);
  EXPECT_NE(run.out.find("test fail_assert ... FAILED <T>\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("test pass_plain ... FAILED (time limit exceeded) <T>\n"),
            std::string::npos);
  EXPECT_NE(run.out.find("\nfailures (time limit exceeded):\n    pass_plain\n"), std::string::npos);

  // The same limits with --report-time instead of --ensure-time: the time is shown, but exceeding
  // the limit does not fail the case.
  auto reported =
      run_program(kSuite, {"-Z", "unstable-options", "--report-time", "--exact", "pass_plain"},
                  {{"HARNESS_DEV_BUILD", "1"}, {"HARNESS_TIME_INTEGRATION", "0,0"}});
  EXPECT_EQ(reported.exit_code, 0);
  EXPECT_NE(reported.out.find("test pass_plain ... ok <T>\n"), std::string::npos) << reported.out;
}

}  // namespace

namespace {

// With capture on, an abort that cannot be caught writes the case's captured
// output to standard output and the report to standard error, and ends the
// process abnormally.
TEST(HarnessRun, UncatchableAbortFailsOnlyItsCase) {
  auto run =
      run_program(kSuite, {"--test-threads", "1", "--exact", "abort_uncatchable", "pass_plain"});
  EXPECT_EQ(run.exit_code, 101);
  // pass_plain comes after the aborting case and must still run, which shows that the abort did
  // not end the run.
  EXPECT_NE(run.out.find("test abort_uncatchable ... FAILED\ntest pass_plain ... ok\n"),
            std::string::npos)
      << run.out;
  // The report that the case's process wrote to its standard error is placed behind its captured
  // output in the failures section. The program's own standard error therefore stays empty.
  EXPECT_NE(run.out.find("---- abort_uncatchable stdout ----\npartial output\n\nthread "
                         "'abort_uncatchable' (TID) panicked at tests/sample_suite.cpp:1:1:\n"
                         "second abort while unwinding\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.err, "");
}

// In one process nothing can hold such an abort: the process ends.
TEST(HarnessRun, UncatchableAbortInOneProcessEndsIt) {
  auto run = run_program(kSuite, {"--test-threads", "1", "--exact", "abort_uncatchable"},
                         {{"HARNESS_ISOLATE", "0"}});
  // A normal exit on this platform gives a status from 0 to 255, so -1 stands for a process that
  // did not end by exiting.
  EXPECT_EQ(run.exit_code, -1);
  // The captured text is written straight after the unfinished result line. Nothing may follow it:
  // neither a verdict nor a summary is printed once the process is gone.
  EXPECT_TRUE(run.out.ends_with("test abort_uncatchable ... partial output\n")) << run.out;
  EXPECT_NE(run.err.find("thread 'abort_uncatchable' (TID) panicked at "), std::string::npos)
      << run.err;
}

// Whichever of several concurrently failing cases aborts first, only its
// report carries the backtrace note.
TEST(HarnessRun, OnlyTheFirstAbortCarriesTheBacktraceNote) {
  // Three failing cases and four threads, so that the aborts can come close together. The test
  // does not ask which of them carries the note.
  auto run = run_program(
      kSuite, {"--test-threads", "4", "--exact", "fail_assert", "fail_prints", "fail_utf8"});
  EXPECT_EQ(run.exit_code, 101);
  std::size_t notes = 0;
  // Continues one character after the last match, so that each occurrence is counted once and the
  // loop moves on.
  for (auto at = run.out.find("note: run with"); at != std::string::npos;
       at = run.out.find("note: run with", at + 1)) {
    ++notes;
  }
  EXPECT_EQ(notes, 1u) << run.out;
}

// The backtrace starts at the case's own failing line, by name, file and line:
// the harness's frames above it are left out.
TEST(HarnessRun, BacktraceInsteadOfTheNote) {
  auto run = run_program(kSuite, {"--exact", "fail_assert"}, {{"HARNESS_BACKTRACE", "1"}});
  EXPECT_TRUE(std::regex_search(
      run.out, std::regex("right: 0\nstack backtrace:\n  0: [^\n]*fail_assert\\(\\)\n +at "
                          "[^\n]*tests/sample_suite\\.cpp:32\n  1: ")))
      << run.out;
  // The note suggests setting the variable that is already set in this run, so the backtrace takes
  // its place.
  EXPECT_EQ(run.out.find("note: run with"), std::string::npos);
}

}  // namespace
