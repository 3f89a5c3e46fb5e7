#include "bridle/harness/entry.hpp"

#include <vector>

#include "bridle/harness/execution/capture.hpp"
#include "bridle/harness/settings/case_timeout.hpp"
#include "bridle/harness/settings/command_line.hpp"
#include "bridle/harness/entry/entry_options.hpp"
#include "bridle/harness/execution/in_process_guard.hpp"
#include "bridle/harness/run/listing.hpp"
#include "bridle/harness/execution/process_end.hpp"
#include "bridle/harness/settings/runner_environment.hpp"
#include "bridle/harness/supervised/supervisor.hpp"
#include "bridle/harness/execution/thread_name.hpp"
#include "bridle/harness/supervised/worker.hpp"
#include "bridle/platform/in_flight.hpp"
#include "bridle/platform/interrupt.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/temp_dir.hpp"
#include "bridle/platform/terminal.hpp"

namespace bridle {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 101;

/// An interrupt's cleanup in a supervisor: the worker and what it held, then
/// what this process holds.
void end_all_work() {
  end_supervised_work();
  platform::end_work_in_flight();
}

/// Says on standard error why the program ends, and gives its status.
int report_error(const std::string& message) {
  (void)platform::write_all(platform::StdStream::error, "error: " + message + "\n");
  return kFailure;
}

/// A supervisor keeps each worker's journal in a temporary directory: a
/// folder named by the environment that cannot hold one is said at once.
std::expected<void, std::string> temporary_folder_usable() {
  auto made = platform::TempDir::create();
  if (made) return {};
  auto base = platform::temporary_base();
  std::string where =
      base.variable
          ? *base.variable + " names `" + platform::path_argument(base.folder) + "`, where"
          : "the system's temporary folder `" + platform::path_argument(base.folder) + "` is where";
  return std::unexpected(where + " no temporary directory can be made: " + made.error().message());
}

int report_output_error(const platform::PlatformError& error) {
  return report_error("io error when listing tests: " + platform::describe(error.code));
}

}  // namespace

int harness_main(std::span<const std::string> arguments, CaseTable table, const RunOptions& options,
                 RunPrecondition precondition) {
  // Before anything is opened: a file must never become standard output
  // because that was closed when the process started.
  platform::reserve_standard_streams();
  // Before any case can run: a harness program that a case starts is not a
  // worker.
  const std::optional<WorkerRole> worker_role = take_worker_role();
  const bool supervising = !worker_role && supervision_wanted();
  // Before any thread starts, so that every thread leaves the signals to it.
  // A worker leaves the signals its cases may use to them; a supervisor runs
  // no case code and takes every signal that would end it.
  platform::end_process_on_interrupt(supervising ? end_all_work : platform::end_work_in_flight,
                                     worker_role   ? platform::InterruptSignals::basic
                                     : supervising ? platform::InterruptSignals::every_ending_signal
                                                   : platform::InterruptSignals::hangup_and_quit);
  set_thread_name("main");
  platform::ignore_broken_pipe();
  install_terminate_handler();
  install_capturing_streams();

  ParseOutcome outcome = parse_command_line(arguments);
  if (auto* help = std::get_if<HelpRequested>(&outcome)) {
    auto written = platform::write_all(platform::StdStream::output, help->text);
    return written ? kSuccess : report_output_error(written.error());
  }
  if (auto* error = std::get_if<CommandLineError>(&outcome)) return report_error(error->message);
  if (auto* abort = std::get_if<HarnessAbort>(&outcome))
    harness_abort(abort->message, abort->where);
  Settings settings = std::get<Settings>(std::move(outcome));
  // The worker reads them too: the same shard and filters from the same
  // environment, so that both sides number the cases alike. Only the program
  // the runner started touches the status file.
  if (auto read = read_runner_environment(settings); !read) return report_error(read.error());
  // A worker asks too: what the precondition finds may be what its cases use.
  if (precondition && (worker_role || !settings.list)) {
    if (auto holds = precondition(); !holds) return report_error(holds.error());
  }
  if (worker_role) run_worker(settings, table, *worker_role);
  if (auto touched = touch_shard_status_files(); !touched) return report_error(touched.error());
  // Removed on every return from here: a process that ends any other way
  // (a case that exits, a harness abort) leaves it.
  auto marker = PrematureExitMarker::place();
  if (!marker) return report_error(marker.error());
  if (settings.logfile) {
    // Written without a line end; the next output continues the line.
    (void)platform::write_all(platform::StdStream::output, "warning: `--logfile` is deprecated");
  }

  if (settings.list) {
    auto listed = list_cases(settings, table);
    return listed ? kSuccess : report_output_error(listed.error());
  }
  auto junit_file = open_junit_file();
  if (!junit_file) return report_error(junit_file.error());
  auto workers = resolve_worker_count(settings);
  if (!workers) harness_abort(workers.error().message, workers.error().where);
  auto case_timeout = case_timeout_from_environment();
  if (!case_timeout) return report_error(case_timeout.error());
  ExecutorMaker supervised;
  // --force-run-in-process asks for one process, as HARNESS_ISOLATE=0 does.
  if (supervising && !settings.force_run_in_process) {
    if (auto usable = temporary_folder_usable(); !usable) return report_error(usable.error());
    supervised = [&](ReportOutput& output) {
      return make_supervised_executor(settings, *workers, arguments, output, *case_timeout);
    };
  } else {
    guard_in_process_run();
  }
  auto ran =
      run_cases_console(settings, table, *workers, options, supervised, std::move(*junit_file));
  if (!ran) return report_output_error(ran.error());
  return *ran ? kSuccess : kFailure;
}

int harness_main(std::span<const std::string> arguments, CaseTable table) {
  return harness_main(arguments, table, RunOptions{});
}

int harness_main(int argc, char** argv, CaseTable table) {
  return harness_main(platform::process_arguments(argc, argv), table);
}

int harness_main(int argc, char** argv, CaseTable table, RunPrecondition precondition) {
  return harness_main(platform::process_arguments(argc, argv), table, RunOptions{}, precondition);
}

}  // namespace bridle
