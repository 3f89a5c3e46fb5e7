// Retries and repeats: a failed case runs again while it has tries left,
// and only its last try is its result; a repeated case runs, and is
// reported, once per run.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "bridle/platform/temp_dir.hpp"
#include "tests/junit_schemas.hpp"
#include "tests/program_run.hpp"

namespace {

using end_to_end::Environment;
using end_to_end::ProgramRun;
using end_to_end::XmlDocument;

const std::string kSuite = RETRY_SUITE_PATH;

/// The part of a report before its flaky and failures sections.
std::string before_failures(const std::string& out) {
  return out.substr(0, std::min(out.find("\nflaky:"), out.find("\nfailures:")));
}

// Runs the retry suite with a state folder made for that one run, so each call starts counting
// tries from 1 even within the same test.
class Retries : public ::testing::Test {
 protected:
  /// A run with a fresh count of tries for every case.
  ProgramRun run(std::vector<std::string> arguments, Environment environment,
                 bool unstable = false) {
    // The folder object must live until the program has ended, since every try reads and rewrites
    // its counter file there; it goes out of scope only when this method returns.
    auto state = bridle::platform::TempDir::create().value();
    environment.emplace_back("RETRY_STATE_DIR", state.path().string());
    return unstable ? end_to_end::unstable_run(kSuite, std::move(arguments), std::move(environment))
                    : end_to_end::run_program(kSuite, std::move(arguments), std::move(environment));
  }
};

TEST_F(Retries, OnlyTheLastTryIsTheResult) {
  // The report must be the same with and without worker processes, so both settings are held to
  // one expected text.
  for (const char* isolate : {"1", "0"}) {
    SCOPED_TRACE(isolate);
    auto result =
        run({"--test-threads", "1", "--exact", "always_fails", "fails_on_first_try", "passes"},
            {{"HARNESS_RETRIES", "2"}, {"HARNESS_ISOLATE", isolate}});
    EXPECT_EQ(result.exit_code, 101);
    // Two retries mean up to three tries. A failed case goes behind the cases still waiting:
    // passes runs before any second try, and always_fails is alone in the third round.
    EXPECT_EQ(before_failures(result.out),
              "\nrunning 3 tests\n"
              "test always_fails ... failed, runs again (try 1 of 3)\n"
              "test fails_on_first_try ... failed, runs again (try 1 of 3)\n"
              "test passes ... ok\n"
              "test always_fails ... failed, runs again (try 2 of 3)\n"
              "test fails_on_first_try ... ok (flaky: passed on try 2 of 3)\n"
              "test always_fails ... FAILED (try 3 of 3)\n");
    // The failure shown is the last try's.
    EXPECT_NE(result.out.find("---- always_fails stdout ----\ntry 3\n"), std::string::npos)
        << result.out;
    // The flaky case counts among the two passed and again as flaky. The suite has five cases and
    // three are selected, so two are filtered out.
    EXPECT_NE(result.out.find("test result: FAILED. 2 passed; 1 failed; 0 ignored; 0 measured; "
                              "2 filtered out; 1 flaky; finished in T\n"),
              std::string::npos)
        << result.out;
  }
}

TEST_F(Retries, ACrashIsRetriedInAFreshWorker) {
  auto result = run({"--exact", "crashes_on_first_try"}, {{"HARNESS_RETRIES", "1"}});
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(result.out,
            "\nrunning 1 test\n"
            "test crashes_on_first_try ... failed, runs again (try 1 of 2)\n"
            "test crashes_on_first_try ... ok (flaky: passed on try 2 of 2)\n"
            "\nflaky:\n\n---- crashes_on_first_try stdout ----\ntry 1 of 2 failed:\n"
            "note: the process was killed by signal 6 (SIGABRT) while this case ran\n"
            "\nflaky:\n    crashes_on_first_try\n\n"
            "test result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 4 filtered out; "
            "1 flaky; finished in T\n\n");
}

// A flaky case's report says why it failed before it passed: what each
// failed try printed and its failure, under the try's number.
TEST_F(Retries, APrettyReportSaysWhyAFlakyCaseFailedFirst) {
  auto result = run({"--exact", "fails_on_first_try"}, {{"HARNESS_RETRIES", "1"}});
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(result.out,
            "\nrunning 1 test\n"
            "test fails_on_first_try ... failed, runs again (try 1 of 2)\n"
            "test fails_on_first_try ... ok (flaky: passed on try 2 of 2)\n"
            "\nflaky:\n\n---- fails_on_first_try stdout ----\ntry 1 of 2 failed:\ntry 1\n\n"
            "thread 'fails_on_first_try' (TID) panicked at tests/retry_suite.cpp:40:16:\n"
            "assertion failed: failed on try 1\n"
            "note: run with `HARNESS_BACKTRACE=1` environment variable to display a backtrace\n\n"
            "\nflaky:\n    fails_on_first_try\n\n"
            "test result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 4 filtered out; "
            "1 flaky; finished in T\n\n");
}

TEST_F(Retries, AFlakyCaseFailsWhenAsked) {
  auto result = run({"--exact", "fails_on_first_try"},
                    {{"HARNESS_RETRIES", "1"}, {"HARNESS_FLAKY_RESULT", "fail"}});
  EXPECT_EQ(result.exit_code, 101);
  // The last try passed and has no failure to show, so the section holds the output of try 1. The
  // position 40:16 is the opening parenthesis of the check in retry_suite.cpp; lines added above
  // it there change this text.
  EXPECT_TRUE(result.out.starts_with(
      "\nrunning 1 test\n"
      "test fails_on_first_try ... failed, runs again (try 1 of 2)\n"
      "test fails_on_first_try ... FAILED (flaky: passed on try 2 of 2)\n\n"
      "failures:\n\n---- fails_on_first_try stdout ----\ntry 1\n\nthread 'fails_on_first_try' "
      "(TID) panicked at tests/retry_suite.cpp:40:16:\nassertion failed: failed on try 1\n"))
      << result.out;
  // With this setting the case counts as failed and not as passed, and still as flaky.
  EXPECT_NE(result.out.find("test result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; "
                            "4 filtered out; 1 flaky; finished in T\n"),
            std::string::npos)
      << result.out;
}

TEST_F(Retries, TerseMarksRetriedCasesOnLinesOfTheirOwn) {
  auto result = run({"--format", "terse", "--test-threads", "1", "--exact", "always_fails",
                     "fails_on_first_try", "passes"},
                    {{"HARNESS_RETRIES", "1"}});
  // Only passes gets a dot, being the one case settled on its first try. The failed first tries
  // leave no mark, and each retried case gets a full line once its result is final.
  EXPECT_EQ(before_failures(result.out),
            "\nrunning 3 tests\n"
            ". 1/3\n"
            "always_fails --- FAILED (try 2 of 2)\n"
            "fails_on_first_try --- ok (flaky: passed on try 2 of 2)\n");
}

// Sorts the events into starts, case results and the closing suite event, then checks that the
// tries before the last one add no events of their own.
TEST_F(Retries, JsonEventsCountTries) {
  auto result = run({"--format", "json", "--test-threads", "1", "--exact", "always_fails",
                     "fails_on_first_try", "passes"},
                    {{"HARNESS_RETRIES", "2"}}, true);
  std::vector<nlohmann::ordered_json> results;
  nlohmann::ordered_json suite;
  std::istringstream lines(result.out);
  int starts = 0;
  for (std::string line; std::getline(lines, line);) {
    auto event = nlohmann::ordered_json::parse(line);
    if (event["event"] == "started" && event["type"] == "test") ++starts;
    if (event["type"] == "test" && event["event"] != "started") results.push_back(event);
    if (event["type"] == "suite" && event["event"] != "started") suite = event;
  }
  // One start and one result per case, however often it ran.
  EXPECT_EQ(starts, 3);
  // The results are read by index below, so the test has to stop if there are fewer.
  ASSERT_EQ(results.size(), 3u) << result.out;
  // Results come in the order the cases are settled: passes on try 1, fails_on_first_try on try 2,
  // always_fails on try 3. A case that ran once has neither a flaky nor a tries key.
  EXPECT_EQ(results[0],
            nlohmann::ordered_json::parse(R"({"type":"test","name":"passes","event":"ok"})"));
  EXPECT_EQ(results[1], nlohmann::ordered_json::parse(
                            R"({"type":"test","name":"fails_on_first_try","event":"ok",)"
                            R"("flaky":true,"tries":2})"));
  EXPECT_EQ(results[2]["event"], "failed");
  // Flaky means passed after a failure, so a case that failed every try is retried but not flaky.
  EXPECT_EQ(results[2]["flaky"], false);
  EXPECT_EQ(results[2]["tries"], 3);
  EXPECT_EQ(suite["flaky"], 1);
  EXPECT_EQ(suite["failed"], 1);
}

TEST_F(Retries, JunitShowsTheFailedTriesAsCiServersReadThem) {
  auto result = run({"--format", "junit", "--test-threads", "1", "--exact", "always_fails",
                     "fails_on_first_try", "passes"},
                    {{"HARNESS_RETRIES", "2"}}, true);
  XmlDocument document(result.out);
  ASSERT_NE(document.document, nullptr) << result.out;
  EXPECT_TRUE(validates(document, "jenkins-xunit-junit-10.xsd")) << result.out;
  // The JUnit 5 schema knows no reruns.
  EXPECT_FALSE(validates(document, "junit5-jenkins-junit.xsd"));
  // The failed first try appears as flakyFailure, and there is no failure element, so a reader
  // counts the case as passed.
  EXPECT_EQ(document.text_of("count(//testcase[@name='fails_on_first_try']/flakyFailure)"), "1");
  EXPECT_EQ(document.text_of("//testcase[@name='fails_on_first_try']/flakyFailure/@type"),
            "assert");
  EXPECT_EQ(document.text_of("count(//testcase[@name='fails_on_first_try']/failure)"), "0");
  EXPECT_EQ(document.text_of("count(//testcase[@name='always_fails']/failure)"), "1");
  // The three tries are split into one failure element and two rerunFailure elements, and the
  // first of these carries the output of try 1.
  EXPECT_EQ(document.text_of("count(//testcase[@name='always_fails']/rerunFailure)"), "2");
  EXPECT_TRUE(document.text_of("//testcase[@name='always_fails']/rerunFailure[1]/system-out")
                  .starts_with("try 1\n"));
  EXPECT_EQ(document.text_of("count(//testcase[@name='passes']/*)"), "0");
  // Only final results are counted here: the reruns and the flaky failure add nothing to the one
  // case that failed for good.
  EXPECT_EQ(document.text_of("/testsuites/testsuite/@failures"), "1");
}

// A failed try that still has a retry left must not stop the run. In the first run the case passes
// on its second try, so the exit code stays 0.
TEST_F(Retries, FailFastActsOnlyAfterTheLastTry) {
  auto result =
      run({"--fail-fast", "--test-threads", "1", "--exact", "fails_on_first_try", "passes"},
          {{"HARNESS_RETRIES", "1"}}, true);
  EXPECT_EQ(result.exit_code, 0) << result.out;
  auto stopped = run({"--fail-fast", "--test-threads", "1", "--exact", "always_fails", "passes"},
                     {{"HARNESS_RETRIES", "1"}}, true);
  EXPECT_EQ(stopped.exit_code, 101);
  // passes still runs although always_fails has already failed once before it.
  EXPECT_EQ(before_failures(stopped.out),
            "\nrunning 2 tests\n"
            "test always_fails ... failed, runs again (try 1 of 2)\n"
            "test passes ... ok\n"
            "test always_fails ... FAILED (try 2 of 2)\n");
}

TEST_F(Retries, RepeatsReportEachRunUnderItsNumber) {
  // Every run of a case adds to the same counter file, so the third run reads 2, writes 3 and
  // fails, while the fourth passes again.
  auto result = run({"--test-threads", "1", "--exact", "fails_on_third_run", "passes"},
                    {{"HARNESS_REPEAT", "4"}});
  EXPECT_EQ(result.exit_code, 101);
  // Two cases with four runs each give 8 tests, and each round goes through all cases before the
  // next begins.
  EXPECT_EQ(before_failures(result.out),
            "\nrunning 8 tests\n"
            "test fails_on_third_run (run 1 of 4) ... ok\n"
            "test passes (run 1 of 4) ... ok\n"
            "test fails_on_third_run (run 2 of 4) ... ok\n"
            "test passes (run 2 of 4) ... ok\n"
            "test fails_on_third_run (run 3 of 4) ... FAILED\n"
            "test passes (run 3 of 4) ... ok\n"
            "test fails_on_third_run (run 4 of 4) ... ok\n"
            "test passes (run 4 of 4) ... ok\n");
  // Passed and failed count runs (7 + 1 = 8), but filtered out counts cases: 5 in the suite less
  // the 2 selected.
  EXPECT_NE(result.out.find("failures:\n    fails_on_third_run (run 3 of 4)\n\ntest result: "
                            "FAILED. 7 passed; 1 failed; 0 ignored; 0 measured; 3 filtered out; "
                            "finished in T\n"),
            std::string::npos)
      << result.out;
}

TEST_F(Retries, BadValuesStopTheProgram) {
  const std::pair<Environment, std::string> rows[] = {
      {{{"HARNESS_RETRIES", "two"}},
       "HARNESS_RETRIES is `two`, should be a number of tries after the first, up to 1000000"},
      {{{"HARNESS_REPEAT", "0"}},
       "HARNESS_REPEAT is `0`, should be a number of runs from 1 to 1000000"},
      {{{"HARNESS_FLAKY_RESULT", "ok"}},
       "HARNESS_FLAKY_RESULT is `ok`, should be `pass` or `fail`"},
  };
  for (const auto& [environment, error] : rows) {
    // The selected case would pass, so the exit code 101 and the empty output can only come from
    // the rejected value.
    auto result = run({"passes"}, environment);
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: " + error + "\n");
  }
}

}  // namespace
