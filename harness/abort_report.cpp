/*
 * Builds abort reports and sends them out in one of three ways. write_abort_report uses the
 * thread's capture buffer or standard error and returns, harness_abort writes to standard error
 * and exits with 101, and the terminate handler reports an escaped exception and then aborts. All
 * three go through abort_report, so they share the thread's name and the one-time backtrace note.
 * The handler takes effect only once install_terminate_handler has been called.
 */
#include "harness/abort_report.hpp"

#include <atomic>
#include <cstdlib>
#include <exception>

#include "harness/backtrace.hpp"
#include "harness/capture.hpp"
#include "harness/check.hpp"
#include "harness/environment.hpp"
#include "platform/terminal.hpp"
#include "platform/thread.hpp"

namespace harness {
namespace {

// Shared by all threads. exchange sets it and returns the old value in one step, so of two threads
// aborting together only one adds the note.
std::atomic<bool> first_abort_reported{false};
thread_local std::string current_thread_name = "<unnamed>";

constexpr std::string_view kBacktraceNote =
    "note: run with `HARNESS_BACKTRACE=1` environment variable to display a backtrace\n";

struct UncaughtAbort {
  // The defaults stay in place when there is no current exception or its type is not one of those
  // caught below.
  std::string text = "an exception escaped while another was being handled";
  AbortSite site{"<unknown>", 0, 0};
  std::string backtrace;
};

UncaughtAbort describe_current_exception() {
  UncaughtAbort abort;
  if (auto current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const CaseFailure& failure) {
      abort.text = failure.text;
      abort.site = {failure.where.file_name(), failure.where.line(), failure.where.column()};
      abort.backtrace = failure.backtrace;
    } catch (const std::exception& error) {
      abort.text = error.what();
    } catch (...) {
    }
  }
  return abort;
}

[[noreturn]] void on_terminate() {
  UncaughtAbort abort = describe_current_exception();
  // Captured output is taken out here and written before the report, so that it is not lost when
  // the process aborts.
  auto buffer = stop_current_capture();
  freeze_standard_streams();
  if (buffer) (void)platform::write_all(platform::StdStream::output, buffer->take());
  (void)platform::write_all(platform::StdStream::error,
                            abort_report(abort.text, abort.site, abort.backtrace));
  std::abort();
}

}  // namespace

void set_thread_name(std::string name) { current_thread_name = std::move(name); }

const std::string& thread_name() { return current_thread_name; }

std::string abort_report(std::string_view text, AbortSite site, std::string_view backtrace) {
  std::string report = "\nthread '" + current_thread_name + "' (" +
                       std::to_string(platform::current_thread_id()) + ") panicked at " +
                       std::string(site.file) + ":" + std::to_string(site.line) + ":" +
                       std::to_string(site.column) + ":\n" + std::string(text) + "\n";
  if (backtraces_enabled()) {
    report += "stack backtrace:\n";
    // A backtrace recorded at the failure is preferred, since the stack at this point may already
    // have been unwound.
    report += backtrace.empty() ? backtrace_text() : std::string(backtrace);
  } else if (!first_abort_reported.exchange(true)) {
    report += kBacktraceNote;
  }
  return report;
}

void write_abort_report(std::string_view text, AbortSite site, std::string_view backtrace) {
  write_captured_or_stderr(abort_report(text, site, backtrace));
}

void harness_abort(std::string_view message, std::source_location where) {
  std::string report = abort_report(message, {where.file_name(), where.line(), where.column()}, {});
  (void)platform::write_all(platform::StdStream::error, report);
  // Worker threads may still run; end without running static destructors
  // under them. Every report byte has been written unbuffered already.
  std::_Exit(101);
}

void install_terminate_handler() { std::set_terminate(on_terminate); }

}  // namespace harness
