#include "bridle/harness/entry.hpp"

#include <span>
#include <vector>

#include "bridle/harness/entry/entry_options.hpp"
#include "bridle/harness/execution/backtrace_text.hpp"
#include "bridle/harness/execution/capture.hpp"
#include "bridle/harness/execution/in_process_guard.hpp"
#include "bridle/harness/execution/process_end.hpp"
#include "bridle/harness/execution/thread_name.hpp"
#include "bridle/harness/run/listing.hpp"
#include "bridle/harness/run/process_plan.hpp"
#include "bridle/harness/run/run_loop.hpp"
#include "bridle/harness/settings/command_line.hpp"
#include "bridle/harness/settings/runner_environment.hpp"
#include "bridle/harness/settings/variables.hpp"
#include "bridle/harness/supervised/supervisor.hpp"
#include "bridle/harness/supervised/worker.hpp"
#include "bridle/harness/supervised/worker_link.hpp"
#include "bridle/platform/in_flight.hpp"
#include "bridle/platform/interrupt.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/temp_dir.hpp"
#include "bridle/platform/temp_file.hpp"
#include "bridle/platform/terminal.hpp"
#include "bridle/platform/this_process.hpp"
#include "bridle/platform/thread.hpp"
#include "bridle/platform/worker_process.hpp"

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

/// A supervisor keeps each worker's journal in a temporary file: a folder
/// named by the environment that cannot hold one is said at once. The file
/// made to find out is the first worker's journal.
std::expected<platform::TempFile, std::string> first_worker_journal() {
  auto made = platform::TempFile::create();
  if (made) return std::move(*made);
  auto base = platform::temporary_base();
  std::string where =
      base.variable
          ? *base.variable + " names `" + platform::path_argument(base.folder) + "`, where"
          : "the system's temporary folder `" + platform::path_argument(base.folder) + "` is where";
  return std::unexpected(where + " no temporary file can be made: " + made.error().message());
}

int report_output_error(const platform::PlatformError& error) {
  return report_error("io error when listing tests: " + platform::describe(error.code));
}

/// What this process is, as the environment says before anything runs.
struct ProcessRole {
  std::optional<WorkerRole> worker;
  bool supervising = false;
  /// A supervisor's workers are this process forked, not started again.
  bool fork_workers = false;
};

/// Sets the process up before any case or thread can run: a harness program
/// that a case starts is not a worker, and every thread leaves the signals
/// to the ones set here. An error text names a bad variable.
/// A front end that runs its cases itself (`runs_own_cases`) has neither
/// workers nor a supervisor; like a supervisor, it takes every signal that
/// would end it, to end the processes its cases run in.
std::expected<ProcessRole, std::string> set_up_process(const HarnessEnvironment& environment,
                                                       bool runs_own_cases) {
  auto backtraces = environment.flag(Variable::backtrace);
  if (!backtraces) return std::unexpected(backtraces.error());
  enable_backtraces(*backtraces);
  auto isolate = environment.text(Variable::isolate);
  if (!isolate) return std::unexpected(isolate.error());
  ProcessRole role;
  if (!runs_own_cases) role.worker = take_worker_role(environment);
  role.supervising =
      !role.worker && !runs_own_cases && supervision_wanted(*isolate && **isolate == "0");
  // Asked before the harness starts a thread of its own.
  role.fork_workers = role.supervising && platform::WorkerProcess::can_fork_workers();
  // A worker leaves the signals its cases may use to them; a supervisor runs
  // no case code and takes every signal that would end it.
  platform::end_process_on_interrupt(role.supervising ? end_all_work : platform::end_work_in_flight,
                                     role.worker ? platform::InterruptSignals::basic
                                     : role.supervising || runs_own_cases
                                         ? platform::InterruptSignals::every_ending_signal
                                         : platform::InterruptSignals::hangup_and_quit);
  set_thread_name("main");
  platform::ignore_broken_pipe();
  install_terminate_handler();
  install_capturing_streams();
  return role;
}

/// The report file beside the console report: the one a front end asks
/// for, else the JUnit document a test runner names.
std::expected<std::optional<ReportFile>, std::string> open_report_file(
    const RunOptions& options, const HarnessEnvironment& environment) {
  if (const auto& request = options.report_file) {
    auto file = platform::OutputFile::create(request->path);
    if (!file) {
      return std::unexpected(request->named_by + " names `" +
                             platform::path_argument(request->path) +
                             "`, which cannot be created: " + file.error().message());
    }
    return ReportFile{request->format, std::move(*file), request->named_by, request->document};
  }
  auto junit_file = open_junit_file(environment);
  if (!junit_file) return std::unexpected(junit_file.error());
  if (!*junit_file) return std::nullopt;
  return ReportFile{FormatKind::junit, std::move(**junit_file), "XML_OUTPUT_FILE", std::nullopt};
}

/// A worker forked from its supervisor: the settings, the selection and
/// what a front end made of them are the supervisor's, as a started worker
/// would have read and made them from the same command line and
/// environment (the variables set for each worker are no settings); its
/// role, its signals and its precondition are its own.
int continue_as_forked_worker(const Settings& settings, const CaseSource& source,
                              const RunOptions& options, RunPrecondition precondition,
                              const ForkedStart& forked) {
  const HarnessEnvironment environment = HarnessEnvironment::read();
  std::optional<WorkerRole> role = take_worker_role(environment);
  if (!role) return report_error("a forked worker has no " + std::string(kWorkerVariable));
  platform::end_process_on_interrupt(platform::end_work_in_flight,
                                     platform::InterruptSignals::basic);
  if (precondition) {
    if (auto holds = precondition(); !holds) return report_error(holds.error());
  }
  run_worker(settings, source, *role, options.before_worker_ends, &forked);
}

/// Runs the selected cases, supervised when the role says so.
int run(std::span<const std::string> arguments, const Settings& settings, const CaseSource& source,
        const RunOptions& options, const HarnessEnvironment& environment, bool supervising) {
  auto report_file = open_report_file(options, environment);
  if (!report_file) return report_error(report_file.error());
  const ProcessSharing sharing = source.sharing();
  // Where the cases at once follow from the processes, an empty
  // HARNESS_TEST_THREADS leaves them to, as it always has.
  auto threads = asked_test_threads(settings, environment, case_threads_follow_processes(sharing));
  if (!threads) {
    if (auto* error = std::get_if<CommandLineError>(&threads.error()))
      return report_error(error->message);
    const auto& abort = std::get<HarnessAbort>(threads.error());
    harness_abort(abort.message, abort.where);
  }
  // --force-run-in-process asks for one process, as HARNESS_ISOLATE=0 does,
  // and so may the source of the cases.
  const bool in_worker_processes = !options.executor && supervising &&
                                   !settings.force_run_in_process &&
                                   !source.keeps_cases_in_this_process();
  const ProcessPlan plan =
      plan_processes({*threads, settings.worker_processes,
                      platform::available_parallelism().value_or(1), in_worker_processes, sharing});
  ExecutorMaker make_executor;
  const std::span<const std::string> worker_line =
      options.worker_arguments ? std::span<const std::string>(*options.worker_arguments)
                               : arguments;
  if (options.executor) {
    make_executor = options.executor;
  } else if (in_worker_processes) {
    auto journal = first_worker_journal();
    if (!journal) return report_error(journal.error());
    make_executor = [&, first = std::make_shared<platform::TempFile>(std::move(*journal))](
                        ReportOutput& output, const PreparedRun& selected) {
      return make_supervised_executor(settings, sharing, plan, worker_line, output, first,
                                      selected);
    };
  } else {
    guard_in_process_run();
  }
  auto ran = run_cases_console(settings, source.cases(), plan.case_threads, options, make_executor,
                               std::move(*report_file));
  if (!ran) return report_output_error(ran.error());
  return *ran ? kSuccess : kFailure;
}

}  // namespace

int harness_main(std::span<const std::string> arguments, const CaseSource& source,
                 const RunOptions& options, RunPrecondition precondition) {
  // Before anything is opened: a file must never become standard output
  // because that was closed when the process started.
  platform::reserve_standard_streams();
  const HarnessEnvironment environment = HarnessEnvironment::read();
  auto role = set_up_process(environment, static_cast<bool>(options.executor));
  if (!role) return report_error(role.error());

  ParseOutcome outcome = parse_command_line(arguments, environment);
  if (auto* help = std::get_if<HelpRequested>(&outcome)) {
    auto written = platform::write_all(platform::StdStream::output, help->text);
    return written ? kSuccess : report_output_error(written.error());
  }
  if (auto* error = std::get_if<CommandLineError>(&outcome)) return report_error(error->message);
  if (auto* abort = std::get_if<HarnessAbort>(&outcome))
    harness_abort(abort->message, abort->where);
  // A worker has the same settings: the same shard and filters from the
  // same environment, so that both sides number the cases alike.
  Settings read_settings = std::get<Settings>(std::move(outcome));
  if (options.complete_settings) {
    if (auto completed = options.complete_settings(read_settings, environment); !completed)
      return report_error(completed.error());
  }
  // A report file beside the console gives each case's time. A worker
  // reads the same environment and options, so both sides time alike.
  auto junit_variable = environment.text(Variable::xml_output_file);
  if (!junit_variable) return report_error(junit_variable.error());
  read_settings.time_cases = options.report_file || *junit_variable;
  const Settings settings = std::move(read_settings);
  // A worker asks too: what the precondition finds may be what its cases use.
  if (precondition && (role->worker || !settings.list)) {
    if (auto holds = precondition(); !holds) return report_error(holds.error());
  }
  if (role->worker) run_worker(settings, source, *role->worker, options.before_worker_ends);
  // Only the program the runner started touches the status file.
  if (auto touched = touch_shard_status_files(environment); !touched)
    return report_error(touched.error());
  // Removed on every return from here: a process that ends any other way
  // (a case that exits, a harness abort) leaves it.
  auto marker = PrematureExitMarker::place(environment);
  if (!marker) return report_error(marker.error());
  if (settings.logfile) {
    // Written without a line end; the next output continues the line.
    (void)platform::write_all(platform::StdStream::output, "warning: `--logfile` is deprecated");
  }
  if (settings.list) {
    auto listed = list_cases(settings, source.cases());
    return listed ? kSuccess : report_output_error(listed.error());
  }
  if (role->fork_workers) {
    // A forked worker goes on from here with what this process has read and
    // selected (this frame is its too): only its role is its own.
    continue_workers_with([settings, &source, &options, precondition](const ForkedStart& forked) {
      platform::end_this_process(
          continue_as_forked_worker(settings, source, options, precondition, forked));
    });
  }
  return run(arguments, settings, source, options, environment, role->supervising);
}

int harness_main(std::span<const std::string> arguments, CaseTable table, const RunOptions& options,
                 RunPrecondition precondition) {
  return harness_main(arguments, TableSource(table), options, precondition);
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
