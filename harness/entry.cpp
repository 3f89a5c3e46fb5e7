#include "bridle/harness/entry.hpp"

#include <vector>

#include "bridle/harness/capture.hpp"
#include "bridle/harness/command_line.hpp"
#include "bridle/harness/listing.hpp"
#include "bridle/harness/process_end.hpp"
#include "bridle/harness/thread_name.hpp"
#include "bridle/platform/in_flight.hpp"
#include "bridle/platform/interrupt.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/terminal.hpp"

namespace harness {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 101;

int report_output_error(const platform::PlatformError& error) {
  (void)platform::write_all(platform::StdStream::error, "error: io error when listing tests: " +
                                                            platform::describe(error.code) + "\n");
  return kFailure;
}

}  // namespace

int harness_main(std::span<const std::string> arguments, CaseTable table,
                 const RunOptions& options) {
  // Before anything is opened: a file must never become standard output
  // because that was closed when the process started.
  platform::reserve_standard_streams();
  // Before any thread starts, so that every thread leaves the signals to it.
  platform::end_process_on_interrupt(platform::end_work_in_flight);
  set_thread_name("main");
  platform::ignore_broken_pipe();
  install_terminate_handler();
  install_capturing_streams();

  ParseOutcome outcome = parse_command_line(arguments);
  if (auto* help = std::get_if<HelpRequested>(&outcome)) {
    auto written = platform::write_all(platform::StdStream::output, help->text);
    return written ? kSuccess : report_output_error(written.error());
  }
  if (auto* error = std::get_if<CommandLineError>(&outcome)) {
    (void)platform::write_all(platform::StdStream::error, "error: " + error->message + "\n");
    return kFailure;
  }
  if (auto* abort = std::get_if<HarnessAbort>(&outcome))
    harness_abort(abort->message, abort->where);
  const Settings& settings = std::get<Settings>(outcome);
  if (settings.logfile) {
    // Written without a line end; the next output continues the line.
    (void)platform::write_all(platform::StdStream::output, "warning: `--logfile` is deprecated");
  }

  if (settings.list) {
    auto listed = list_cases(settings, table);
    return listed ? kSuccess : report_output_error(listed.error());
  }
  auto workers = resolve_worker_count(settings);
  if (!workers) harness_abort(workers.error().message, workers.error().where);
  auto ran = run_cases_console(settings, table, *workers, options);
  if (!ran) return report_output_error(ran.error());
  return *ran ? kSuccess : kFailure;
}

int harness_main(int argc, char** argv, CaseTable table) {
  return harness_main(platform::process_arguments(argc, argv), table);
}

}  // namespace harness
