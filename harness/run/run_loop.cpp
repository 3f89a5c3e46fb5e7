#include "bridle/harness/run/run_loop.hpp"

#include <deque>
#include <utility>

#include "bridle/harness/formats/json_format.hpp"
#include "bridle/harness/formats/junit_format.hpp"
#include "bridle/harness/formats/report_output.hpp"
#include "bridle/harness/formats/tee_format.hpp"
#include "bridle/harness/run/case_executor.hpp"
#include "bridle/harness/run/repeat_names.hpp"
#include "bridle/harness/run/retry_ledger.hpp"
#include "bridle/harness/run/start_gate.hpp"
#include "bridle/harness/settings/command_line.hpp"
#include "bridle/platform/coarse_clock.hpp"
#include "bridle/platform/file.hpp"
#include "bridle/platform/in_flight.hpp"
#include "bridle/platform/interrupt.hpp"
#include "bridle/platform/terminal.hpp"

namespace bridle {
namespace {

using Clock = std::chrono::steady_clock;

std::string log_word(const CompletedCase& completed) {
  const CaseResult& result = completed.result;
  switch (result.kind) {
    case ResultKind::ok:
      return "ok";
    case ResultKind::measured:
      return "measured";
    case ResultKind::failed:
      return "failed";
    case ResultKind::failed_with_message:
      return "failed: " + result.message;
    case ResultKind::time_limit_exceeded:
      return "failed (time limit exceeded)";
    case ResultKind::ignored:
      if (auto reason = completed.descriptor->ignore_reason)
        return "ignored: " + std::string(*reason);
      return "ignored";
  }
  return {};
}

/// The cases of a parallel run to warn of once they run past the
/// long-running time, each once, while it still runs.
class LongRunningWatch {
 public:
  void started(const RunEntry& entry, Clock::time_point deadline) {
    if (entry.sequence >= running_.size()) running_.resize(entry.sequence + 1);
    running_[entry.sequence] = true;
    warnings_.push_back({&entry, deadline});
  }

  void finished(std::size_t sequence) {
    if (sequence < running_.size()) running_[sequence] = false;
    // The warnings of cases that have finished would only ever be dropped at
    // their deadlines; dropping them now keeps a long run's queue short.
    while (!warnings_.empty() && !still_running(warnings_.front())) warnings_.pop_front();
  }

  std::optional<Clock::time_point> next_deadline() const {
    if (warnings_.empty()) return std::nullopt;
    return warnings_.front().deadline;
  }

  /// The cases whose warning is due by `now` and that still run, oldest first.
  std::vector<const RunEntry*> take_due(Clock::time_point now) {
    std::vector<const RunEntry*> due;
    while (!warnings_.empty() && warnings_.front().deadline <= now) {
      if (still_running(warnings_.front())) due.push_back(warnings_.front().entry);
      warnings_.pop_front();
    }
    return due;
  }

 private:
  struct Warning {
    const RunEntry* entry;
    Clock::time_point deadline;
  };

  bool still_running(const Warning& warning) const { return running_[warning.entry->sequence]; }

  /// By sequence number: whether the case started and is not yet reported.
  std::vector<bool> running_;
  std::deque<Warning> warnings_;
};

/// Everything one run needs, shared by the serial and the parallel loop.
class Run {
 public:
  Run(const Settings& settings, ReportFormat& format, RunState& state,
      std::optional<platform::OutputFile> log_file, const RunOptions& options,
      CaseExecutor& executor)
      : settings_(settings),
        format_(format),
        state_(state),
        log_file_(std::move(log_file)),
        options_(options),
        executor_(executor),
        retries_(settings.repetition),
        names_(settings.repetition.repeat) {}

  /// Runs the list as often as the run repeats, each run of a case reported
  /// under its name with its number. A case that fails with tries left runs
  /// again once the others of its run are done, in a process of its own when
  /// runs are supervised; only its last try is its result. `last_list`: no
  /// list runs after this one.
  Status run_list(const std::vector<RunEntry>& entries, std::size_t case_threads, bool warn,
                  bool last_list) {
    for (std::uint64_t run = 1; run <= settings_.repetition.repeat && !stopped_; ++run) {
      names_.start_run(run);
      retries_.clear();
      std::vector<RunEntry> again;
      const std::vector<RunEntry>* round = &entries;
      // A round after the last run's first runs in a fresh process anyway.
      const bool last_run = last_list && run == settings_.repetition.repeat;
      while (!round->empty() && !stopped_) {
        if (auto done = run_entries(*round, case_threads, warn, last_run); !done) return done;
        again = std::exchange(run_again_, {});
        // Whatever a failed try left in its process cannot decide the next.
        if (!again.empty()) executor_.use_fresh_process();
        round = &again;
      }
    }
    return {};
  }

  bool stopped() const { return stopped_; }

 private:
  /// Runs the entries, up to `case_threads` at once, reporting results in the
  /// order they finish. With `warn`, a case still running after the
  /// long-running time is reported once (parallel runs only). Failed cases
  /// with tries left go to `run_again_`. With `last_run`, the executor hears
  /// once the last entry is handed over.
  Status run_entries(const std::vector<RunEntry>& entries, std::size_t case_threads, bool warn,
                     bool last_run) {
    // Decides which case is handed over next, and counts those handed over
    // and not yet reported.
    StartGate gate(entries);
    // Cases still running when the loop ends early (--fail-fast, an output
    // error) are never reported, and the process ends soon: what they have in
    // flight (children, temporary directories) is ended now.
    struct Abandon {
      const StartGate& gate;
      CaseExecutor& executor;
      ~Abandon() {
        if (gate.outstanding() != 0) executor.abandon();
      }
    } abandon{gate, executor_};
    LongRunningWatch watch;
    executor_.use_case_threads(case_threads);
    const std::size_t handed_at_most = case_threads + executor_.lookahead();

    bool all_handed_over = false;
    while (!gate.empty() || gate.outstanding() != 0) {
      while (gate.outstanding() < handed_at_most) {
        const RunEntry* entry = gate.next();
        if (entry == nullptr) break;
        executor_.start(*entry);
      }
      if (last_run && gate.empty() && !all_handed_over) {
        all_handed_over = true;
        executor_.all_handed_over();
      }
      std::optional<Clock::time_point> wake = watch.next_deadline();
      auto event = executor_.next(wake);
      if (!event) return std::unexpected(event.error());
      // The warnings due at a wake-up come before what arrived with it.
      if (wake) {
        // Asked at every event while a case runs, where the coarse clock
        // serves, as it does for the deadlines; a wait that ran out passed
        // the first deadline by the precise one.
        const auto now = event->has_value() ? platform::coarse_steady_now() : Clock::now();
        if (auto done = warn_of(watch.take_due(now)); !done) return done;
      }
      if (!*event) continue;
      if (auto* started = std::get_if<CaseExecutor::Started>(&**event)) {
        if (auto done = on_started(*started->entry, warn ? &watch : nullptr); !done) return done;
        continue;
      }
      CompletedCase completed = std::get<CompletedCase>(std::move(**event));
      watch.finished(completed.sequence);
      gate.finished(*completed.descriptor);
      if (auto done = on_completed(std::move(completed)); !done || stopped_) return done;
    }
    return {};
  }

  Status warn_of(const std::vector<const RunEntry*>& overdue) {
    for (const RunEntry* entry : overdue) {
      if (auto done = format_.on_timeout(names_.shown(*entry->descriptor, entry->sequence)); !done)
        return done;
    }
    return {};
  }

  /// A handed-over case starts: the report says so, and, with a watch, it
  /// is timed for the long-running warning.
  Status on_started(const RunEntry& entry, LongRunningWatch* watch) {
    // A warning a minute away needs no precise start, and thousands of
    // starts a second would each pay for a precise one.
    auto deadline = platform::coarse_steady_now() + options_.long_running_after;
    const CaseDescriptor& shown = names_.shown(*entry.descriptor, entry.sequence);
    auto done = retries_.is_retry(entry.sequence) ? format_.on_retry_start(shown)
                                                  : format_.on_case_start(shown);
    if (done && watch != nullptr) watch->started(entry, deadline);
    return done;
  }

  /// A case is back: it runs again when it failed with tries left, else it
  /// is reported, and a failure stops the run with --fail-fast.
  Status on_completed(CompletedCase completed) {
    if (settings_.repetition.retries > 0 || settings_.repetition.repeat > 1) {
      // The case comes back with its entry's descriptor, which it runs again
      // under; the report shows it under the name of its run.
      const RunEntry entry{completed.sequence, completed.descriptor};
      completed.descriptor = &names_.shown(*entry.descriptor, entry.sequence);
      if (settings_.repetition.retries > 0 && retries_.runs_again(entry.sequence, completed)) {
        if (auto done = format_.on_retry(completed, state_); !done) return done;
        run_again_.push_back(entry);
        return {};
      }
    }
    bool failed = completed.result.is_failure();
    if (auto done = report(std::move(completed)); !done) return done;
    if (failed && settings_.fail_fast) stopped_ = true;
    return {};
  }

  /// The result step: log line, report, then the counts.
  Status report(CompletedCase completed) {
    // A case cut short by an interrupt's cleanup is never reported.
    platform::hold_if_interrupted();
    if (log_file_) {
      std::string line = log_word(completed) + " " + std::string(completed.descriptor->name);
      if (completed.exec_time && settings_.time_thresholds) {
        line += " <" + execution_time_text(*completed.exec_time) + ">";
      }
      if (auto done = log_file_->write(line + "\n"); !done) return done;
    }
    if (auto done = format_.on_result(completed, state_); !done) return done;
    if (options_.on_reported) options_.on_reported(completed);

    account(state_, std::move(completed), settings_.show_output);
    return {};
  }

  const Settings& settings_;
  ReportFormat& format_;
  RunState& state_;
  std::optional<platform::OutputFile> log_file_;
  const RunOptions& options_;
  CaseExecutor& executor_;
  RetryLedger retries_;
  RepeatNames names_;
  /// The failed cases of the last round that run again.
  std::vector<RunEntry> run_again_;
  bool stopped_ = false;
};

}  // namespace

namespace {

/// The run's report formats: the one the settings ask for, and with a
/// report file a JUnit or JSON report besides, through a tee.
struct RunFormats {
  std::unique_ptr<ReportFormat> format;
  // Apart, so that the file format's reference to it survives a move.
  std::unique_ptr<ReportOutput> file_output;
  TeeFormat* tee = nullptr;
  std::string file_named_by;
};

RunFormats make_run_formats(const Settings& settings, ReportOutput& output,
                            std::size_t case_threads, std::optional<ReportFile> report_file,
                            const ConsoleFormatMaker& console_format, const PreparedRun& prepared) {
  RunFormats formats;
  formats.format = console_format
                       ? console_format(settings, output, prepared, case_threads > 1)
                       : make_report_format(settings, output, ReportUse::run, case_threads > 1);
  if (report_file) {
    formats.file_output = std::make_unique<ReportOutput>(file_sink(std::move(report_file->file)));
    formats.file_named_by =
        (report_file->document                     ? report_file->document->name + " for "
         : report_file->format == FormatKind::json ? std::string("JSON report for ")
                                                   : std::string("JUnit report for ")) +
        report_file->named_by;
    std::unique_ptr<ReportFormat> second;
    if (report_file->document) {
      second = report_file->document->make_format(*formats.file_output);
    } else if (report_file->format == FormatKind::json) {
      second = std::make_unique<JsonFormat>(*formats.file_output, settings.show_output);
    } else {
      second = std::make_unique<JunitFormat>(*formats.file_output, settings.show_output, true);
    }
    // The cases are timed for the file; the console shows times only where
    // the time thresholds ask for them.
    auto both = std::make_unique<TeeFormat>(std::move(formats.format), std::move(second),
                                            !settings.time_thresholds);
    formats.tee = both.get();
    formats.format = std::move(both);
  }
  return formats;
}

std::expected<std::optional<platform::OutputFile>, platform::PlatformError> open_log_file(
    const Settings& settings) {
  if (!settings.logfile) return std::nullopt;
  auto file = platform::OutputFile::create(*settings.logfile);
  if (!file) return std::unexpected(file.error());
  return std::move(*file);
}

/// Whether the run succeeded, once the report is whole: neither the JUnit
/// file nor anything outside the cases may have failed.
std::expected<bool, platform::PlatformError> run_verdict(const RunFormats& formats,
                                                         const CaseExecutor& executor,
                                                         const RunState& state) {
  ReportFormat& format = *formats.format;
  TeeFormat* tee = formats.tee;
  auto succeeded = format.on_run_finish(state);
  if (!succeeded) return succeeded;
  if (tee && tee->second_failure()) {
    // The console report is whole; the file a test runner reads is not.
    (void)platform::write_all(platform::StdStream::error,
                              "error: the " + formats.file_named_by + " could not be written: " +
                                  tee->second_failure()->message() + "\n");
    return false;
  }
  if (executor.failed_outside_cases()) return false;
  return succeeded;
}

}  // namespace

std::expected<bool, platform::PlatformError> run_cases_console(
    const Settings& settings, CaseTable table, std::size_t case_threads, const RunOptions& options,
    const ExecutorMaker& make_executor, std::optional<ReportFile> report_file) {
  ReportOutput output(colour_terminal_for(settings));
  const auto started = Clock::now();
  PreparedRun prepared = prepare_run(settings, table);
  RunFormats formats = make_run_formats(settings, output, case_threads, std::move(report_file),
                                        options.console_format, prepared);
  auto log_file = open_log_file(settings);
  if (!log_file) return std::unexpected(log_file.error());

  RunState state;
  state.filtered_out = options.filtered_out_before + prepared.filtered_out;
  state.total = prepared.case_count() * settings.repetition.repeat;
  state.most_tries = settings.repetition.most_tries();
  if (auto done = formats.format->on_run_start(state.total, prepared.shuffle_seed); !done) {
    return std::unexpected(done.error());
  }

  std::unique_ptr<CaseExecutor> executor =
      make_executor ? make_executor(output, prepared) : make_in_process_executor(settings);
  // What the reports say can wait until the executor has to wait.
  if (!executor->cases_write_standard_output()) output.hold_writes();
  // Whatever ends the run, what it wrote so far goes out, as it would have
  // without holding: an error in the log file does not take the report
  // line written before it along.
  auto failed = [&output](const platform::PlatformError& error) {
    (void)output.stop_holding();
    return std::unexpected(error);
  };
  Run run(settings, *formats.format, state, std::move(*log_file), options, *executor);
  Status ran = run.run_list(prepared.run_list, case_threads, case_threads > 1,
                            prepared.benchmark_list.empty());
  if (!ran) return failed(ran.error());
  // Benchmarks are measured one at a time, after the cases.
  if (!run.stopped()) {
    if (auto done = run.run_list(prepared.benchmark_list, 1, false, true); !done)
      return failed(done.error());
  }
  // A worker's end may still fail the run: it is awaited before the verdict.
  if (!run.stopped()) executor->finish_run();
  if (auto done = output.stop_holding(); !done) return std::unexpected(done.error());
  state.run_time = Duration::from_chrono(Clock::now() - started);
  return run_verdict(formats, *executor, state);
}

}  // namespace bridle
