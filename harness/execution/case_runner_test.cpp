#include "bridle/harness/execution/case_runner.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <regex>
#include <stdexcept>

#include "bridle/harness/check.hpp"
#include "bridle/harness/execution/abort_report.hpp"
#include "bridle/harness/execution/capture.hpp"
#include "bridle/harness/execution/thread_name.hpp"
#include "bridle/harness/outcome.hpp"

namespace {

using bridle::CaseDescriptor;
using bridle::ResultKind;
using bridle::ShouldPanic;

bridle::Outcome passes() {
  std::cout << "out line\n";
  std::cerr << "err line\n";
  return {};
}
bridle::Outcome fails() {
  bridle::check_eq(1, 0);
  return {};
}
// Fails by its return value instead of throwing; the text made from 3 contains "status code (3)",
// which the should-panic table looks for.
bridle::Outcome returns_failure() { return bridle::detail::termination_result({3}); }
bridle::Outcome throws_text() { throw std::runtime_error("boom happened"); }
// Not a std::exception, so the runner's last handler takes it and keeps a type name but no text.
bridle::Outcome throws_number() { throw 42; }

CaseDescriptor case_of(std::string_view name, bridle::RunOperation run,
                       ShouldPanic expectation = {}) {
  CaseDescriptor descriptor;
  descriptor.name = name;
  descriptor.source_path = "tests/x.cpp";
  descriptor.start_line = 7;
  descriptor.start_column = 4;
  descriptor.should_panic = expectation;
  // The runner prefers this operation over row_body and body, so those stay unset.
  descriptor.run = run;
  return descriptor;
}

class CaseRunner : public ::testing::Test {
 protected:
  // Without this, printing would bypass the thread's buffer and the captured text would lack it.
  static void SetUpTestSuite() { bridle::install_capturing_streams(); }
  // Each test gets a fresh fixture, so thresholds set in one do not reach the next.
  bridle::Settings settings_;
};

TEST_F(CaseRunner, CapturesWhatAPassingCasePrints) {
  auto completed = bridle::run_case_body(settings_, case_of("p", passes));
  EXPECT_EQ(completed.result.kind, ResultKind::ok);
  EXPECT_EQ(completed.captured, "out line\nerr line\n");
  // The runner reads the clock only when the settings carry time thresholds.
  EXPECT_FALSE(completed.exec_time);
}

TEST_F(CaseRunner, AbortReportLandsInTheCapturedOutput) {
  // run_case_body leaves the thread's name alone, unlike start_case and run_case_here, so the name
  // the report shows is set here.
  bridle::set_thread_name("failing_case");
  auto completed = bridle::run_case_body(settings_, case_of("f", fails));
  EXPECT_EQ(completed.result.kind, ResultKind::failed);
  // The location is that of the failing check, not the descriptor's tests/x.cpp:7:4. The note is
  // optional because an earlier test in this process may already have used it up.
  std::regex report(
      "\nthread 'failing_case' \\([0-9]+\\) panicked at "
      "harness/execution/case_runner_test.cpp:[0-9]+:[0-9]+:\n"
      "assertion `left == right` failed\n  left: 1\n right: 0\n"
      "(note: run with `HARNESS_BACKTRACE=1` environment variable to display a backtrace\n)?");
  EXPECT_TRUE(std::regex_match(completed.captured, report)) << completed.captured;
}

// An exception nothing caught is named by its type, with its message where
// it has one.
TEST_F(CaseRunner, UncaughtExceptionsAreNamedByType) {
  const struct {
    bridle::RunOperation run;
    std::string report;
  } cases[] = {
      {throws_text, "an exception of type `std::runtime_error` was thrown: boom happened\n"},
      {throws_number, "an exception of type `int` was thrown\n"},
  };
  for (const auto& c : cases) {
    bridle::set_thread_name("throwing_case");
    auto completed = bridle::run_case_body(settings_, case_of("t", c.run));
    EXPECT_EQ(completed.result.kind, ResultKind::failed);
    EXPECT_TRUE(completed.captured.starts_with("\nthread 'throwing_case' (")) << completed.captured;
    EXPECT_NE(completed.captured.find(") panicked at tests/x.cpp:7:4:\n" + c.report),
              std::string::npos)
        << completed.captured;
  }
}

// Only the first abort of the process carries the backtrace note.
TEST_F(CaseRunner, BacktraceNoteOnlyOnce) {
  // Uses up the note if no earlier test has, so the second run is judged the same in any test
  // order.
  bridle::run_case_body(settings_, case_of("f", fails));
  auto second = bridle::run_case_body(settings_, case_of("f", fails));
  EXPECT_EQ(second.captured.find("note:"), std::string::npos);
}

// A returned failure becomes an abort payload without a call to write_abort_report, so the buffer
// stays empty.
TEST_F(CaseRunner, ReturnedFailureFailsWithoutAnAbortReport) {
  auto completed = bridle::run_case_body(settings_, case_of("r", returns_failure));
  EXPECT_EQ(completed.result.kind, ResultKind::failed);
  EXPECT_EQ(completed.captured, "");
}

TEST_F(CaseRunner, JudgesShouldPanicExpectations) {
  using Mode = ShouldPanic::Mode;
  struct Case {
    bridle::RunOperation run;
    ShouldPanic expectation;
    ResultKind kind;
    std::string message;
  };
  // The rows follow the branches of the runner's judgement: no abort, any abort accepted, fragment
  // found (in a thrown or a returned text), fragment missing, and no text to search. For example,
  // "boom happened" contains "boom" and passes, but lacks "bang" and fails with both texts quoted.
  const Case cases[] = {
      {passes,
       {Mode::yes, {}},
       ResultKind::failed_with_message,
       "test did not panic as expected at tests/x.cpp:7:4"},
      {fails, {Mode::yes, {}}, ResultKind::ok, ""},
      {throws_text, {Mode::yes_with_fragment, "boom"}, ResultKind::ok, ""},
      {returns_failure, {Mode::yes_with_fragment, "status code (3)"}, ResultKind::ok, ""},
      {throws_text,
       {Mode::yes_with_fragment, "bang"},
       ResultKind::failed_with_message,
       "panic did not contain expected string\n      panic message: \"boom happened\"\n"
       " expected substring: \"bang\""},
      {throws_number,
       {Mode::yes_with_fragment, "bang"},
       ResultKind::failed_with_message,
       "expected panic with string value,\n found non-string value: `int`\n"
       "     expected substring: \"bang\""},
  };
  for (const auto& c : cases) {
    auto completed = bridle::run_case_body(settings_, case_of("s", c.run, c.expectation));
    EXPECT_EQ(completed.result.kind, c.kind) << c.message;
    EXPECT_EQ(completed.result.message, c.message);
  }
}

TEST_F(CaseRunner, CriticalTimeTurnsOnlyPassingCasesIntoTimeLimitFailures) {
  bridle::TimeThresholds thresholds;
  thresholds.fail_on_critical = true;
  // With default durations as limits, even a body this short is expected to count as critical.
  thresholds.unit_threshold = {bridle::Duration{}, bridle::Duration{}};
  thresholds.integration_threshold = thresholds.unit_threshold;
  settings_.time_thresholds = thresholds;
  auto passing = case_of("p", passes);
  passing.kind = bridle::CaseKind::integration;
  auto completed = bridle::run_case_body(settings_, passing);
  EXPECT_EQ(completed.result.kind, ResultKind::time_limit_exceeded);
  EXPECT_TRUE(completed.exec_time);
  auto failing = case_of("f", fails);
  failing.kind = bridle::CaseKind::integration;
  // The limit is checked only on a result that is still ok, so a failure keeps its own kind.
  EXPECT_EQ(bridle::run_case_body(settings_, failing).result.kind, ResultKind::failed);
  // The thresholds stay set, so the case is still timed, but going over them no longer changes the
  // verdict.
  settings_.time_thresholds->fail_on_critical = false;
  EXPECT_EQ(bridle::run_case_body(settings_, passing).result.kind, ResultKind::ok);
}

TEST_F(CaseRunner, IgnoredCasesCompleteWithoutAThread) {
  auto settings = std::make_shared<bridle::Settings>();
  auto queue = std::make_shared<bridle::ResultQueue>();
  auto ignored = case_of("i", passes);
  ignored.ignore = true;
  // The result is pushed before start_case returns, so the pop below has nothing to wait for.
  EXPECT_FALSE(bridle::start_case(settings, ignored, queue));
  auto completed = queue->pop();
  EXPECT_EQ(completed.result.kind, ResultKind::ignored);
  EXPECT_EQ(completed.captured, "");

  // The case is not marked ignored this time; it is skipped because cases are off and it is no
  // benchmark.
  settings->run_cases = false;
  EXPECT_FALSE(bridle::start_case(settings, case_of("p", passes), queue));
  EXPECT_EQ(queue->pop().result.kind, ResultKind::ignored);
}

// A worker that aborts after it handed back a passing case fails that case.
TEST_F(CaseRunner, AbortAfterReportingSuccess) {
  auto thread = bridle::platform::start_thread("late", 1 << 20,
                                               [] { throw std::runtime_error("during cleanup"); });
  ASSERT_TRUE(thread);
  std::optional<bridle::platform::Thread> handle = std::move(*thread);
  const auto descriptor = case_of("late", passes);
  bridle::CompletedCase completed{&descriptor, {}, std::nullopt, {}};
  bridle::finish_case(handle, completed);
  EXPECT_EQ(completed.result.kind, ResultKind::failed_with_message);
  EXPECT_EQ(completed.result.message, "panicked after reporting success");
  EXPECT_FALSE(handle);
}

bridle::Outcome prints_its_name_many_times() {
  // Every line names the thread's case; a line in another case's buffer
  // would show capture leaking between threads.
  for (int i = 0; i < 500; ++i) std::cout << "line of " << bridle::thread_name() << "\n";
  return {};
}

TEST_F(CaseRunner, CapturePerThreadUnderConcurrency) {
  auto settings = std::make_shared<bridle::Settings>();
  auto queue = std::make_shared<bridle::ResultQueue>();
  static const std::array<std::string, 8> names = {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7"};
  // A result names the descriptor its case was started with: kept here.
  std::vector<bridle::CaseDescriptor> descriptors;
  for (const auto& name : names) descriptors.push_back(case_of(name, prints_its_name_many_times));
  std::vector<std::optional<bridle::platform::Thread>> threads;
  for (const auto& descriptor : descriptors) {
    threads.push_back(bridle::start_case(settings, descriptor, queue));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto completed = queue->pop();
    std::string expected;
    for (int line = 0; line < 500; ++line)
      expected += "line of " + std::string(completed.descriptor->name) + "\n";
    EXPECT_EQ(completed.captured, expected);
  }
  for (auto& thread : threads) {
    const auto descriptor = case_of("x", passes);
    bridle::CompletedCase done{&descriptor, {}, std::nullopt, {}};
    bridle::finish_case(thread, done);
    EXPECT_EQ(done.result.kind, ResultKind::ok);
  }
}

}  // namespace
