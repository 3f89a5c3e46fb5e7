/*
 * Builds the text of an abort report and sends it to the thread's capture buffer or standard
 * error. The header names the calling thread, so a report has to be made on the thread that
 * aborted. What follows the message depends on the process-wide backtrace setting.
 */
#include "bridle/harness/execution/abort_report.hpp"

#include <atomic>

#include "bridle/harness/execution/backtrace_text.hpp"
#include "bridle/harness/execution/capture.hpp"
#include "bridle/harness/execution/thread_name.hpp"
#include "bridle/platform/thread.hpp"

namespace bridle {
namespace {

// Shared by all threads: exchange hands the old false to exactly one caller, so two simultaneous
// aborts cannot both add the note.
std::atomic<bool> first_abort_reported{false};

constexpr std::string_view kBacktraceNote =
    "note: run with `HARNESS_BACKTRACE=1` environment variable to display a backtrace\n";

}  // namespace

std::string abort_report(std::string_view text, AbortSite site, std::string_view backtrace) {
  std::string report = "\nthread '" + thread_name() + "' (" +
                       std::to_string(platform::current_thread_id()) + ") panicked at " +
                       std::string(site.file) + ":" + std::to_string(site.line) + ":" +
                       std::to_string(site.column) + ":\n" + std::string(text) + "\n";
  if (backtraces_enabled()) {
    report += "stack backtrace:\n";
    // An empty backtrace means none was captured earlier, so the stack is taken here, from the
    // current call.
    report += backtrace.empty() ? backtrace_text() : std::string(backtrace);
  } else if (!first_abort_reported.exchange(true)) {
    report += kBacktraceNote;
  }
  return report;
}

void write_abort_report(std::string_view text, AbortSite site, std::string_view backtrace) {
  // The finished report goes out in one call, so another thread's captured or direct output cannot
  // land in the middle.
  write_captured_or_stderr(abort_report(text, site, backtrace));
}

}  // namespace bridle
