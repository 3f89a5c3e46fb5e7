/*
 * Reports failures that cannot become an ordinary case result, then ends the process. The
 * terminate handler describes the exception in flight, takes the calling thread's captured output
 * and passes both to the registered sink, or writes them to the standard streams when there is
 * none, before aborting. harness_abort uses neither capture nor sink and writes straight to
 * standard error.
 */
#include "bridle/harness/execution/process_end.hpp"

#include <cstdlib>
#include <exception>
#include <string>

#include "bridle/harness/check.hpp"
#include "bridle/harness/execution/abort_report.hpp"
#include "bridle/harness/execution/capture.hpp"
#include "bridle/harness/execution/case_on_thread.hpp"
#include "bridle/platform/terminal.hpp"

namespace bridle {
namespace {

UncaughtFailureSink uncaught_failure_sink = nullptr;

struct UncaughtAbort {
  // Stays in place for an exception that is neither a CaseFailure nor a std::exception.
  std::string text = "an exception escaped while another was being handled";
  AbortSite site{"<unknown>", 0, 0};
  std::string backtrace;
};

// Starts from the location of the thread's case, if it runs one; only a CaseFailure replaces it
// with its own.
UncaughtAbort describe_current_exception() {
  UncaughtAbort abort;
  const CaseDescriptor* on_thread = case_on_thread();
  if (on_thread != nullptr) {
    abort.site = {on_thread->source_path, on_thread->start_line, on_thread->start_column};
  }
  // Null when std::terminate() was called with no exception being handled.
  auto current = std::current_exception();
  if (!current) {
    abort.text =
        on_thread != nullptr ? "the case called std::terminate()" : "std::terminate() was called";
  } else {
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
  // Detached first, so that what the case printed can go out ahead of the report; null when the
  // thread had no capture.
  auto buffer = stop_current_capture();
  if (uncaught_failure_sink != nullptr) {
    // Whoever took the report tells it as the case's failure; nothing goes
    // out here.
    std::string output = buffer ? buffer->take() : std::string();
    uncaught_failure_sink(output + abort_report(abort.text, abort.site, abort.backtrace));
    std::abort();
  }
  // Keeps direct writes by other threads from landing between the captured output and the report.
  freeze_standard_streams();
  if (buffer) (void)platform::write_all(platform::StdStream::output, buffer->take());
  (void)platform::write_all(platform::StdStream::error,
                            abort_report(abort.text, abort.site, abort.backtrace));
  // A terminate handler must not return.
  std::abort();
}

}  // namespace

void harness_abort(std::string_view message, std::source_location where) {
  std::string report = abort_report(message, {where.file_name(), where.line(), where.column()}, {});
  (void)platform::write_all(platform::StdStream::error, report);
  // Worker threads may still run; end without running static destructors
  // under them. Every report byte has been written unbuffered already.
  std::_Exit(101);
}

void install_terminate_handler() { std::set_terminate(on_terminate); }

void send_uncaught_failures_to(UncaughtFailureSink sink) { uncaught_failure_sink = sink; }

}  // namespace bridle
