#include "bridle/harness/supervised/supervisor.hpp"

#include "bridle/harness/formats/report_output.hpp"
#include "bridle/harness/run/case_source.hpp"
#include "bridle/harness/settings/partition.hpp"
#include "bridle/harness/supervised/flight_ledger.hpp"
#include "bridle/harness/supervised/worker_link.hpp"
#include "bridle/harness/supervised/worker_pool.hpp"
#include "bridle/platform/fatal_events.hpp"
#include "bridle/platform/process.hpp"

namespace bridle {
namespace {

/// How long a worker has to say what its cases past their deadlines printed
/// before it is killed: its reader thread answers at once unless the whole
/// process is stuck.
constexpr auto kOutputGrace = std::chrono::milliseconds(100);

// The glue between the run loop, the ledger that keeps the books of the
// cases in flight, and the link to the worker process: what the worker says
// goes to the ledger, what the ledger decides goes to the worker or to the
// run loop. The conversation itself is described in worker_protocol.hpp.
class SupervisedExecutor final : public CaseExecutor {
 public:
  SupervisedExecutor(const Settings& settings, ProcessSharing sharing, std::size_t case_threads,
                     WorkerLink::Options link_options, ReportOutput& output)
      : case_threads_(case_threads),
        // Relayed output must follow its case's start line: such a case is
        // announced before it is sent.
        announce_before_sending_(settings.no_capture),
        on_the_worker_thread_(written_for_a_serial_runner(sharing)),
        cases_have_time_limit_(settings.case_timeout.has_value()),
        output_(output),
        ledger_({settings.case_timeout, settings.timed(), settings.no_capture}),
        link_(std::move(link_options)) {
    ledger_.use_case_threads(case_threads);
  }

  void use_case_threads(std::size_t case_threads) override {
    case_threads_ = case_threads;
    ledger_.use_case_threads(case_threads);
  }

  // Enough that the worker has the next cases at hand for the two
  // milliseconds its reports wait to travel together. Cases handed over and
  // not started when a worker ends early simply go to the next one. Cases
  // run one after another on the worker's thread (an adopted suite's) take
  // a few microseconds each: the worker gets enough for a millisecond or
  // so, and asks for more well before it runs out (kLowWater there).
  std::size_t lookahead() const override {
    if (announce_before_sending_) return 0;
    return on_the_worker_thread_ ? kOnTheWorkerThreadAhead : 16 * case_threads_ + 32;
  }

  void start(const RunEntry& entry) override {
    all_handed_over_ = false;
    ledger_.hand_over(entry);
  }

  void all_handed_over() override { all_handed_over_ = true; }

  bool has_event_at_hand() const override { return ledger_.has_event(); }

  std::expected<std::optional<Event>, platform::PlatformError> next(
      std::optional<Clock::time_point> deadline) override {
    for (;;) {
      if (auto event = ledger_.next_event()) return event;
      link_.send(ledger_.take_sendable());
      // The last case is on its way: the worker ends once it is back, while
      // this process reports it. Under a time limit the worker must still
      // hear the asks for what a case past its deadline printed.
      if (all_handed_over_ && !cases_have_time_limit_ && ledger_.all_sent() &&
          !link_.sending_finished()) {
        link_.finish_sending();
      }
      // Nothing runs and nothing may be sent: nothing will come.
      if (!link_.running()) return std::nullopt;
      std::optional<Clock::time_point> wake = deadline;
      std::optional<Clock::time_point> due =
          asked_at_ ? std::optional(*asked_at_ + kOutputGrace) : ledger_.next_deadline();
      if (due && (!wake || *due < *wake)) wake = due;
      // What the run loop wrote of the events so far goes out before the
      // wait: a reader sees each line as soon as nothing else is to be done.
      if (auto flushed = output_.flush_held(); !flushed) return std::unexpected(flushed.error());
      auto received = link_.receive(wake);
      if (!received) return std::unexpected(received.error());
      if (auto taken = take(*received); !taken) return std::unexpected(taken.error());
      const auto now = Clock::now();
      if (received->ended) {
        on_worker_end(WorkerEndCause::by_itself, now);
        continue;
      }
      if (received->results_closed) ledger_.on_worker_mute(link_.board(), now);
      if (auto due = ledger_.next_deadline(); !due || *due > now) {
        asked_at_.reset();
      } else if (!asked_at_) {
        // Past its deadline: the case is killed with the worker, once the
        // worker has said what it printed (or has had the time to).
        asked_at_ = now;
        std::vector<worker_protocol::RunCommand> asks;
        for (std::size_t sequence : ledger_.overdue(now)) asks.push_back({sequence, 1, true});
        link_.send(asks);
        continue;
      } else if (ledger_.overdue_have_told(now) || now >= *asked_at_ + kOutputGrace) {
        asked_at_.reset();
        link_.kill();
        if (auto drained = drain_until_end(); !drained) return std::unexpected(drained.error());
        on_worker_end(WorkerEndCause::killed_at_deadline, now);
        continue;
      }
      if (deadline && now >= *deadline) return std::nullopt;
    }
  }

  void use_fresh_process() override { link_.end_idle(); }

  void let_workers_end() override { link_.let_end(); }

  void finish_run() override {
    if (!link_.running()) return;
    let_workers_end();
    if (auto drained = drain_until_end(); !drained) return;
    on_worker_end(WorkerEndCause::by_itself, Clock::now());
  }

  // What this process holds for its workers (their directories, journals,
  // spares) the link ends as it reaps them; the work in flight is theirs,
  // which each ends as asked. Ending this process's own here would wait for
  // the directories of the pool's other workers, not yet reaped.
  void abandon() override { link_.abandon(); }

  void begin_abandoning() override { link_.ask_to_abandon(); }

  // Relayed output goes through the report output, in its turn.
  bool cases_write_standard_output() const override { return false; }
  bool failed_outside_cases() const override {
    return failed_as_it_ended_ || ledger_.failed_outside_cases();
  }

 private:
  /// Relays the output and hands the reports to the ledger.
  Status take(WorkerLink::Received& received) {
    if (auto relayed = output_.write_case_output(received.output); !relayed) return relayed;
    for (auto& report : received.reports) ledger_.on_report(std::move(report));
    return {};
  }

  /// What a killed worker wrote before its end still counts.
  Status drain_until_end() {
    for (;;) {
      auto received = link_.receive(std::nullopt);
      if (!received) return std::unexpected(received.error());
      if (auto taken = take(*received); !taken) return taken;
      if (received->ended) return {};
    }
  }

  void on_worker_end(WorkerEndCause cause, Clock::time_point now) {
    asked_at_.reset();
    const bool asked_to_end =
        cause == WorkerEndCause::by_itself && link_.sending_finished() && !ledger_.worker_busy();
    WorkerLink::Ending ending =
        link_.reap(asked_to_end ? WorkerLink::Board::not_wanted : WorkerLink::Board::wanted);
    // Told that nothing more comes, with all it was sent back: the end it
    // was asked for, unless it failed on its way out (a front end's
    // clean-up after its last case), which fails the run.
    if (asked_to_end) {
      const platform::ProcessEnd& end = ending.death.end;
      if (end.signal == 0 && end.exit_status == 0) return;
      failed_as_it_ended_ = true;
      const std::string how = end.signal != 0 ? platform::fatal_signal_text(end.signal)
                                              : "ended with exit status " +
                                                    std::to_string(end.exit_status.value_or(-1));
      (void)platform::write_all(platform::StdStream::error,
                                "error: after its last case, a worker process " + how + "\n");
      return;
    }
    ledger_.on_worker_end(ending.death, ending.board, cause, now);
    if (auto failure = ledger_.take_outside_failure()) {
      (void)platform::write_all(platform::StdStream::error, "error: " + *failure + "\n");
    }
  }

  static constexpr std::size_t kOnTheWorkerThreadAhead = 1024;

  std::size_t case_threads_;
  const bool announce_before_sending_;
  const bool on_the_worker_thread_;
  /// Cases have a time limit: the worker may be asked what a late one printed.
  const bool cases_have_time_limit_;
  ReportOutput& output_;
  FlightLedger ledger_;
  WorkerLink link_;
  bool all_handed_over_ = false;
  /// A worker failed as it ended, after its last case.
  bool failed_as_it_ended_ = false;
  /// When the worker was asked what its cases past their deadlines printed.
  std::optional<Clock::time_point> asked_at_;
};

}  // namespace

bool supervision_wanted(bool one_process_asked) {
  if (one_process_asked) return false;
  if (platform::debugger_attached()) return false;
  return platform::WorkerProcess::supported();
}

std::unique_ptr<CaseExecutor> make_supervised_executor(
    const Settings& settings, ProcessSharing sharing, const ProcessPlan& plan,
    std::span<const std::string> arguments, ReportOutput& output,
    std::shared_ptr<platform::TempFile> first_journal, const PreparedRun& selected) {
  WorkerLink::Options options;
  options.first_journal = std::move(first_journal);
  options.selected = &selected;
  options.arguments.assign(arguments.begin(), arguments.end());
  options.relay_output = settings.no_capture;
  const std::size_t processes = plan.processes;
  if (processes <= 1) {
    return std::make_unique<SupervisedExecutor>(settings, sharing, plan.case_threads, options,
                                                output);
  }
  // Each worker selects the run's cases as this process did, whatever
  // shard variables it is given for its cases.
  const std::string partition =
      partition_text(settings.partition.value_or(Partition{Partition::Mode::hash, 0, 1}));
  std::vector<std::unique_ptr<CaseExecutor>> workers;
  for (std::size_t index = 0; index < processes; ++index) {
    WorkerLink::Options own = options;
    own.private_directories = true;
    own.environment = {
        {std::string(variable_name(Variable::partition)), partition},
        {std::string(variable_name(Variable::gtest_shard_index)), std::to_string(index)},
        {std::string(variable_name(Variable::gtest_total_shards)), std::to_string(processes)}};
    workers.push_back(std::make_unique<SupervisedExecutor>(
        settings, sharing, plan.threads_per_process, std::move(own), output));
  }
  return make_worker_pool(std::move(workers));
}

}  // namespace bridle
