#include "bridle/harness/execution/case_runner.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>

#include "bridle/harness/check.hpp"
#include "bridle/harness/debug_text.hpp"
#include "bridle/harness/execution/abort_report.hpp"
#include "bridle/harness/execution/capture.hpp"
#include "bridle/harness/execution/case_details.hpp"
#include "bridle/harness/execution/case_on_thread.hpp"
#include "bridle/harness/execution/case_verdict.hpp"
#include "bridle/harness/execution/meter_access.hpp"
#include "bridle/harness/execution/process_end.hpp"
#include "bridle/harness/execution/thread_name.hpp"
#include "bridle/harness/outcome.hpp"
#include "bridle/platform/coverage.hpp"
#include "bridle/platform/exception_type.hpp"
#include "bridle/platform/process.hpp"

namespace bridle {
namespace {

constexpr std::size_t kDefaultStackSize = 2 * 1024 * 1024;
/// Below this a case cannot count on running at all: the abort report, the
/// C++ library's streams and file system calls and the platform's process
/// code each take tens of KiB at their deepest.
constexpr std::size_t kMinimumStackSize = 512 * 1024;

constexpr std::string_view kMeasuredNothing =
    "the benchmark measured nothing: its body never called meter.measure()";

/// What an aborted case left behind.
struct AbortPayload {
  /// Absent when the payload is not a text.
  std::optional<std::string> text;
  std::string type_name;
  /// The case skipped itself, with this reason, rather than aborting.
  std::optional<std::string> skip_reason = std::nullopt;
};

std::string location_suffix(const CaseDescriptor& descriptor) {
  if (descriptor.source_path.empty()) return {};
  return " at " + std::string(descriptor.source_path) + ":" +
         std::to_string(descriptor.start_line) + ":" + std::to_string(descriptor.start_column);
}

CaseResult judge(const CaseDescriptor& descriptor, const std::optional<AbortPayload>& abort) {
  if (abort && abort->skip_reason) return {ResultKind::ignored, *abort->skip_reason};
  const ShouldPanic& expectation = descriptor.should_panic;
  if (expectation.mode == ShouldPanic::Mode::no) {
    return {abort ? ResultKind::failed : ResultKind::ok, {}};
  }
  if (!abort) {
    return {ResultKind::failed_with_message,
            "test did not panic as expected" + location_suffix(descriptor)};
  }
  if (expectation.mode == ShouldPanic::Mode::yes) return {ResultKind::ok, {}};
  if (!abort->text) {
    return {ResultKind::failed_with_message,
            "expected panic with string value,\n found non-string value: `" + abort->type_name +
                "`\n     expected substring: " + detail::quote_text(expectation.fragment)};
  }
  if (abort->text->find(expectation.fragment) != std::string::npos) return {ResultKind::ok, {}};
  return {ResultKind::failed_with_message,
          "panic did not contain expected string\n      panic message: " +
              detail::quote_text(*abort->text) +
              "\n expected substring: " + detail::quote_text(expectation.fragment)};
}

/// Runs a plain case's body once, by its run operation where it has one.
Outcome run_once(const CaseDescriptor& descriptor) {
  if (descriptor.run != nullptr) return descriptor.run();
  if (descriptor.row_body != nullptr) {
    descriptor.row_body(descriptor.row);
  } else {
    descriptor.body();
  }
  return {};
}

/// Runs a benchmark: with its measuring handle, or, for one without, with its
/// whole body as the work to measure. A benchmark measures only when it is
/// one still (with --bench); otherwise it runs once as a plain case.
Outcome run_benchmark(const CaseDescriptor& descriptor, std::optional<Measurement>& measurement) {
  Meter meter = detail::MeterAccess::make(descriptor.benchmark);
  Outcome outcome;
  if (descriptor.benchmark_body != nullptr) {
    descriptor.benchmark_body(meter);
  } else {
    // After a failure the work is done: the rest of the batch costs nothing.
    meter.measure([&] {
      if (outcome) outcome = run_once(descriptor);
    });
  }
  measurement = detail::MeterAccess::figures(meter);
  return outcome;
}

/// Calls the run operation and catches its abort, writing the abort report.
std::optional<AbortPayload> call_run_operation(const CaseDescriptor& descriptor,
                                               std::optional<Measurement>& measurement) {
  try {
    Outcome outcome = descriptor.benchmark || descriptor.benchmark_body != nullptr
                          ? run_benchmark(descriptor, measurement)
                          : run_once(descriptor);
    // A returned failure text counts as an abort carrying that text.
    if (!outcome) return AbortPayload{outcome.error(), "std::string"};
    if (descriptor.benchmark && !measurement) {
      write_abort_report(std::string(kMeasuredNothing),
                         {descriptor.source_path, descriptor.start_line, descriptor.start_column},
                         {});
      return AbortPayload{std::string(kMeasuredNothing), "std::string"};
    }
    return std::nullopt;
  } catch (const CaseSkipped& skipped) {
    return AbortPayload{std::nullopt, "bridle::CaseSkipped", skipped.reason};
  } catch (const ReportedFailure& failure) {
    return AbortPayload{failure.summary, "bridle::ReportedFailure"};
  } catch (const CaseFailure& failure) {
    write_abort_report(failure.text,
                       {failure.where.file_name(), failure.where.line(), failure.where.column()},
                       failure.backtrace);
    return AbortPayload{failure.text, "bridle::CaseFailure"};
  } catch (const std::exception& error) {
    // The type tells a reader that nothing caught it, which a bare message
    // at the case's position does not.
    std::string type = platform::current_exception_type_name();
    write_abort_report("an exception of type `" + type + "` was thrown: " + error.what(),
                       {descriptor.source_path, descriptor.start_line, descriptor.start_column},
                       {});
    return AbortPayload{std::string(error.what()), std::move(type)};
  } catch (...) {
    std::string type = platform::current_exception_type_name();
    write_abort_report("an exception of type `" + type + "` was thrown",
                       {descriptor.source_path, descriptor.start_line, descriptor.start_column},
                       {});
    return AbortPayload{std::nullopt, type};
  }
}

}  // namespace

std::size_t case_stack_size(const Settings& settings) {
  return std::max<std::size_t>(settings.stack_size.value_or(kDefaultStackSize), kMinimumStackSize);
}

CompletedCase run_case_body(const Settings& settings, const CaseDescriptor& descriptor) {
  CaseOnThread on_thread(descriptor);
  const unsigned long process = platform::current_process_id();
  // What an earlier case left in the shared streams is not this case's.
  restore_standard_stream_state();
  std::shared_ptr<CaptureBuffer> buffer;
  std::optional<CaptureScope> capture;
  std::optional<LiveCapture> live;
  if (!settings.no_capture) {
    buffer = std::make_shared<CaptureBuffer>();
    capture.emplace(buffer);
    // A case killed at its deadline still shows what it printed.
    if (settings.case_timeout) live.emplace(descriptor.name, buffer);
  }

  std::optional<std::chrono::steady_clock::time_point> started;
  if (settings.timed()) started = std::chrono::steady_clock::now();
  std::optional<Measurement> measurement;
  // What an earlier case on this thread attached is not this case's.
  (void)take_case_details();
  auto abort = call_run_operation(descriptor, measurement);
  std::optional<Duration> exec_time;
  if (started) exec_time = Duration::from_chrono(std::chrono::steady_clock::now() - *started);

  live.reset();
  capture.reset();
  restore_standard_stream_state();

  CaseResult result = judge(descriptor, abort);
  result.details = take_case_details();
  // A child the case forked has come back out of the case: it is not the
  // harness, and ends here, telling its parent by its status alone. Its
  // buffers are copies of the parent's and are not flushed; its coverage
  // counters are its own, and written as its exit would have.
  if (platform::current_process_id() != process) {
    platform::write_coverage_counters();
    std::_Exit(result.is_failure() ? 1 : 0);
  }
  // A benchmark takes as long as measuring takes: its time is no limit's.
  if (result.kind == ResultKind::ok && measurement) {
    result.kind = ResultKind::measured;
  } else {
    measurement.reset();
  }
  const auto& thresholds = settings.time_thresholds;
  if (result.kind == ResultKind::ok && thresholds && thresholds->fail_on_critical && exec_time &&
      thresholds->is_critical(descriptor.kind, *exec_time)) {
    result.kind = ResultKind::time_limit_exceeded;
  }
  return {&descriptor, std::move(result), exec_time, buffer ? buffer->take() : std::string(),
          measurement};
}

namespace {

// Without cases to run (--bench alone), benchmarks still run.
bool is_run(const Settings& settings, const CaseDescriptor& descriptor) {
  return (settings.run_cases || descriptor.benchmark) && !descriptor.ignore;
}

}  // namespace

CompletedCase run_case_here(const Settings& settings, const CaseDescriptor& descriptor) {
  if (!is_run(settings, descriptor))
    return {&descriptor, {ResultKind::ignored, {}}, std::nullopt, {}};
  const std::string own_name = thread_name();
  set_thread_name(std::string(descriptor.name));
  CompletedCase completed = run_case_body(settings, descriptor);
  set_thread_name(own_name);
  return completed;
}

std::optional<platform::Thread> start_case(std::shared_ptr<const Settings> settings,
                                           const CaseDescriptor& descriptor,
                                           std::shared_ptr<ResultQueue> results) {
  if (!is_run(*settings, descriptor)) {
    results->push({&descriptor, {ResultKind::ignored, {}}, std::nullopt, {}});
    return std::nullopt;
  }
  std::string name(descriptor.name);
  // The thread shares the settings and the queue, and runs its own copy of
  // the descriptor: after --fail-fast stops a run, it may outlive the run
  // loop and what the run's descriptors live in. Its result names the
  // run's own, which is read only while the run lasts.
  auto thread =
      platform::start_thread(name, case_stack_size(*settings),
                             [settings, copy = descriptor, original = &descriptor, results, name] {
                               set_thread_name(name);
                               CompletedCase completed = run_case_body(*settings, copy);
                               completed.descriptor = original;
                               results->push(std::move(completed));
                             });
  if (thread) return std::move(*thread);
  if (!thread.error().would_block()) {
    harness_abort("failed to spawn thread to run test: " + thread.error().message());
  }
  // No thread can be had for now: run the case here, under its own name.
  std::string own_name = thread_name();
  set_thread_name(name);
  results->push(run_case_body(*settings, descriptor));
  set_thread_name(own_name);
  return std::nullopt;
}

void finish_case(std::optional<platform::Thread>& thread, CompletedCase& completed) {
  if (!thread) return;
  bool aborted = thread->join();
  thread.reset();
  const bool passed =
      completed.result.kind == ResultKind::ok || completed.result.kind == ResultKind::measured;
  if (aborted && passed) {
    completed.measurement.reset();
    completed.result = {ResultKind::failed_with_message, "panicked after reporting success"};
  }
}

}  // namespace bridle
