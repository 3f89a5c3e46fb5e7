// Benchmarks measure with --bench, one at a time, and report a time per
// iteration with its spread in every format; without --bench they run once
// as plain cases.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "tests/junit_schemas.hpp"
#include "tests/program_run.hpp"

namespace {

using end_to_end::run_program;
using end_to_end::unstable_run;

// Each test starts the program at `kSuite` with its own flags, through `run_program` or
// `unstable_run`, and checks the exit code and the captured output. Measured times differ from run
// to run, so text output with figures is matched against a regular expression built around
// `figures_line`, while JSON and JUnit output is parsed and checked field by field. The tests
// share nothing but constants and can run in any order. Runs that include a failing benchmark are
// expected to exit with 101, the others with 0.
const std::string kSuite = BENCH_SUITE_PATH;

// A figure as the result lines print it: whole nanoseconds with thousands
// separators, or two decimals below 100 ns.
const std::string kFigure = R"(([0-9]{1,3}(,[0-9]{3})*|[0-9]{1,2}\.[0-9]{2}))";

// Gives regular expression text, not plain text: `name` goes in unescaped, so it must hold no
// special characters. The ` +` before the first figure accepts any width of padding, as in `bench:
// 42.10 ns/iter (+/- 0.35)`.
std::string figures_line(const std::string& name) {
  return "test " + name + R"( \.\.\. bench: +)" + kFigure + R"( ns/iter \(\+/- )" + kFigure +
         R"(\)\n)";
}

// As a pattern: the parentheses follow where it is used.
const std::string kMeasuredNothing =
    "the benchmark measured nothing: its body never called meter.measure";

// The benchmark that fails under --bench passes here: its work runs once, so `round` is 1 and
// never reaches 3.
TEST(Benchmarks, WithoutBenchTheyRunOnceAsPlainCases) {
  auto run = run_program(kSuite, {"--test-threads", "1"});
  EXPECT_EQ(run.exit_code, 0);
  // Only the start is compared, because the rest of the result line varies. One test thread keeps
  // the result lines in a fixed order.
  EXPECT_TRUE(
      run.out.starts_with("\nrunning 5 tests\n"
                          "test fails_while_measured ... ok\n"
                          "test never_measures ... ok\n"
                          "test plain_case ... ok\n"
                          "test sums_a_hundred ... ok\n"
                          "test whole_body_measured ... ok\n"
                          "\ntest result: ok. 5 passed; 0 failed; 0 ignored; 0 measured;"))
      << run.out;
}

// The parameter is the value given to HARNESS_ISOLATE.
class BenchRun : public testing::TestWithParam<const char*> {};

// Supervised and in one process: the figures cross from the worker intact.
TEST_P(BenchRun, MeasuresEachAndReportsItsFigures) {
  // The expected panic positions, 24:39 and 27:18, point into tests/bench_suite.cpp, so adding or
  // moving lines there means updating them here. `left: 3` also shows that the measured work was
  // called at least three times.
  auto run = run_program(kSuite, {"--bench"}, {{"HARNESS_ISOLATE", GetParam()}});
  EXPECT_EQ(run.exit_code, 101);
  // The plain case is not run; the benchmarks are, one at a time, in order.
  std::regex expected(
      "\nrunning 5 tests\n"
      "test plain_case \\.\\.\\. ignored\n"
      "test fails_while_measured \\.\\.\\. FAILED\n"
      "test never_measures \\.\\.\\. FAILED\n" +
      figures_line("sums_a_hundred") + figures_line("whole_body_measured") +
      "\nfailures:\n\n"
      "---- fails_while_measured stdout ----\n"
      "\nthread 'fails_while_measured' \\(TID\\) panicked at tests/bench_suite.cpp:24:39:\n"
      "assertion `left != right` failed: the third round fails\n"
      "  left: 3\n right: 3\n"
      "note: run with `HARNESS_BACKTRACE=1` environment variable to display a backtrace\n"
      "\n---- never_measures stdout ----\n"
      "\nthread 'never_measures' \\(TID\\) panicked at tests/bench_suite.cpp:27:18:\n" +
      kMeasuredNothing +
      "\\(\\)\n"
      "\n\nfailures:\n    fails_while_measured\n    never_measures\n"
      "\ntest result: FAILED\\. 0 passed; 2 failed; 1 ignored; 2 measured; 0 filtered out; "
      "finished in T\n\n");
  // The whole output must match, so a stray line anywhere fails the test. The totals cover all
  // five: 2 failed, 1 ignored and 2 measured.
  EXPECT_TRUE(std::regex_match(run.out, expected)) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Supervision, BenchRun, testing::Values("1", "0"));

// With both flags the plain case runs instead of being ignored. The two exact names leave 3 of the
// 5 filtered out.
TEST(Benchmarks, BenchAndTestRunBoth) {
  auto run = run_program(kSuite, {"--bench", "--test", "--exact", "plain_case", "sums_a_hundred"});
  EXPECT_EQ(run.exit_code, 0);
  std::regex expected("\nrunning 2 tests\ntest plain_case \\.\\.\\. ok\n" +
                      figures_line("sums_a_hundred") +
                      "\ntest result: ok\\. 1 passed; 0 failed; 0 ignored; 1 measured; 3 filtered "
                      "out; finished in T\n\n");
  EXPECT_TRUE(std::regex_match(run.out, expected)) << run.out;
}

TEST(Benchmarks, TerseShowsTheFigures) {
  auto run = run_program(kSuite, {"--bench", "-q", "--exact", "plain_case", "sums_a_hundred"});
  EXPECT_EQ(run.exit_code, 0);
  // The ignored case shows as `i`, and the progress count must end its line before the figures
  // start. Any digit is accepted for the count.
  std::regex expected("\nrunning 2 tests\ni \\d/2\n" + figures_line("sums_a_hundred") +
                      "\ntest result: ok\\. 0 passed; 0 failed; 1 ignored; 1 measured; 3 filtered "
                      "out; finished in T\n\n");
  EXPECT_TRUE(std::regex_match(run.out, expected)) << run.out;
}

TEST(Benchmarks, JsonEventHasBothFigures) {
  auto run = unstable_run(kSuite, {"--bench", "--format", "json", "--exact", "sums_a_hundred"});
  EXPECT_EQ(run.exit_code, 0);
  std::istringstream lines(run.out);
  // The ordered type keeps keys as they were written; plain `json` would sort them and hide a
  // change of order.
  std::vector<nlohmann::ordered_json> events;
  for (std::string line; std::getline(lines, line);) {
    events.push_back(nlohmann::ordered_json::parse(line));
  }
  // Stops the test here on a wrong count, since the fixed indexes 2 and 3 below would otherwise
  // reach past the end.
  ASSERT_EQ(events.size(), 4u) << run.out;
  const auto& bench = events[2];
  std::vector<std::string> keys;
  for (const auto& [key, value] : bench.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"type", "event", "name", "median", "deviation",
                                            "iterations"}));
  EXPECT_EQ(bench["type"], "bench");
  EXPECT_EQ(bench["event"], "measured");
  EXPECT_EQ(bench["name"], "sums_a_hundred");
  EXPECT_GT(bench["median"].get<double>(), 0);
  // Zero is allowed, as equal samples have no spread.
  EXPECT_GE(bench["deviation"].get<double>(), 0);
  EXPECT_GT(bench["iterations"].get<long long>(), 0);
  // A benchmark counts as measured and not also as passed.
  EXPECT_EQ(events[3]["measured"], 1);
  EXPECT_EQ(events[3]["passed"], 0);
}

TEST(Benchmarks, JunitCarriesTheTimePerIteration) {
  auto run = unstable_run(kSuite, {"--bench", "--format", "junit", "--exact", "sums_a_hundred",
                                   "fails_while_measured"});
  EXPECT_EQ(run.exit_code, 101);
  end_to_end::XmlDocument document(run.out);
  ASSERT_NE(document.document, nullptr) << run.out;
  EXPECT_TRUE(end_to_end::validates(document, "jenkins-xunit-junit-10.xsd")) << run.out;
  EXPECT_TRUE(end_to_end::validates(document, "junit5-jenkins-junit.xsd")) << run.out;
  EXPECT_EQ(document.text_of("/testsuites/testsuite/@tests"), "2");
  EXPECT_EQ(document.text_of("/testsuites/testsuite/@failures"), "1");
  // The pattern needs four zeros after the point, so the value is below 0.0001, and it must be in
  // plain decimals: 0.000000042 matches, 4.2e-08 does not.
  const std::string time = document.text_of("//testcase[@name='sums_a_hundred']/@time");
  // Well under a millisecond per iteration, and not nothing.
  EXPECT_TRUE(std::regex_match(time, std::regex(R"(0\.0000[0-9]+)"))) << time;
  EXPECT_EQ(document.text_of("count(//testcase[@name='fails_while_measured']/failure)"), "1");
}

}  // namespace
