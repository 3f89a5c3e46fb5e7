#include "bridle/harness/supervisor.hpp"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "bridle/harness/environment.hpp"
#include "bridle/harness/formats/report_output.hpp"
#include "bridle/harness/process_end.hpp"
#include "bridle/harness/worker.hpp"
#include "bridle/harness/worker_journal.hpp"
#include "bridle/harness/worker_protocol.hpp"
#include "bridle/platform/fatal_events.hpp"
#include "bridle/platform/in_flight.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/temp_dir.hpp"
#include "bridle/platform/worker_process.hpp"

namespace bridle {
namespace {

using Clock = std::chrono::steady_clock;

/// How long an abandoned worker may take to end its work in flight: a little
/// more than it waits for its cases' threads to end theirs.
constexpr auto kGraceToEnd = std::chrono::seconds(6);

/// The worker running now and the spare, for an interrupt's cleanup on
/// another thread; a pid of 0 is none.
struct ActiveWorker {
  std::mutex lock;
  unsigned long pid = 0;
  std::filesystem::path journal;
  unsigned long spare_pid = 0;
};

ActiveWorker& active_worker() {
  static ActiveWorker* active = new ActiveWorker;  // used until the process ends
  return *active;
}

/// Ends what a dead worker left: the children it ran and the temporary
/// directories it held.
void clean_up_after(const worker_journal::Reading& reading) {
  for (long long tree : reading.children) {
    platform::in_flight::kill_tree_left_by_ended_process(
        static_cast<platform::in_flight::ChildTree>(tree));
  }
  for (const auto& directory : reading.directories) platform::remove_tree(directory);
}

std::string seconds_text(std::chrono::nanoseconds duration) {
  return seconds_number_text(Duration::from_chrono(duration));
}

/// How a worker ended while cases ran in it.
struct WorkerDeath {
  platform::ProcessEnd end;
  std::optional<worker_journal::LastWords> last_words;
  std::string backtrace;
};

/// An exit code as it is written where it comes from: status codes such as
/// 0xC0000005 in hexadecimal.
std::string exit_code_text(int code) {
  if (code >= 0) return std::to_string(code);
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned int>(code));
  return text;
}

/// The text that says what a case did to the process.
std::string death_message(const WorkerDeath& death) {
  using Kind = worker_journal::LastWords::Kind;
  if (death.last_words && death.last_words->kind == Kind::sanitizer) {
    return "a sanitizer reported an error while this case ran and ended the process (its report "
           "is on standard error)";
  }
  int signal = death.end.signal;
  std::optional<int> status = death.end.exit_status;
  if (death.last_words && death.last_words->kind == Kind::signal && death.last_words->number) {
    signal = *death.last_words->number;
  }
  if (death.last_words && death.last_words->kind == Kind::exit) {
    signal = 0;
    if (death.last_words->number) status = death.last_words->number;
  }
  if (signal != 0)
    return "the process " + platform::fatal_signal_text(signal) + " while this case ran";
  if (!death.last_words && !death.end.status_means_an_exit) {
    return "the process ended with exit code " + exit_code_text(status.value_or(-1)) +
           " while this case ran, and did not say how (it may have called _exit, been killed "
           "from outside, or overflowed its stack)";
  }
  if (!death.last_words && status.value_or(0) != 0 && platform::sanitizer_present()) {
    return "the process ended with exit status " + std::to_string(*status) +
           " while this case ran (a sanitizer's report may be on standard error)";
  }
  return "the case ended the process with exit status " + std::to_string(status.value_or(-1));
}

class SupervisedExecutor final : public CaseExecutor {
 public:
  SupervisedExecutor(const Settings& settings, std::size_t workers,
                     std::span<const std::string> arguments, ReportOutput& output,
                     std::optional<std::chrono::nanoseconds> case_timeout)
      : settings_(settings),
        workers_(workers),
        // Relayed output must follow its case's start line: such a case is
        // announced here and sent only then.
        announce_here_(settings.no_capture),
        arguments_(arguments.begin(), arguments.end()),
        output_(output),
        case_timeout_(case_timeout) {}

  ~SupervisedExecutor() override {
    end_idle_worker();
    drop_spare();
  }

  void use_workers(std::size_t workers) override { workers_ = workers; }

  // Enough that the worker has the next cases at hand for the two
  // milliseconds its reports wait to travel together. Cases handed over and
  // not started when a worker ends early simply go to the next one.
  std::size_t lookahead() const override { return announce_here_ ? 0 : 16 * workers_ + 32; }

  void start(const RunEntry& entry) override {
    flights_[entry.sequence].entry = &entry;
    unsent_.push_back(entry.sequence);
  }

  std::expected<std::optional<Event>, platform::PlatformError> next(
      std::optional<Clock::time_point> deadline) override {
    for (;;) {
      if (!ready_.empty()) {
        Event event = std::move(ready_.front());
        ready_.pop_front();
        return event;
      }
      if (announce_here_ && suspects_.empty()) {
        for (std::size_t sequence : unsent_) {
          Flight& flight = flights_.at(sequence);
          if (flight.announced) continue;
          flight.announced = true;
          return Started{flight.entry};
        }
      }
      send_what_may_go();
      if (!worker_) {
        // Nothing runs and nothing may be sent: nothing will come.
        return std::nullopt;
      }
      std::optional<Clock::time_point> wake = deadline;
      for (const auto& [sequence, flight] : flights_) {
        if (flight.sent && flight.deadline && (!wake || *flight.deadline < *wake)) {
          wake = flight.deadline;
        }
      }
      // What the run loop wrote of the events so far goes out before the
      // wait: a reader sees each line as soon as nothing else is to be done.
      if (auto flushed = output_.flush_held(); !flushed) return std::unexpected(flushed.error());
      auto received = worker_->process.receive(wake);
      if (!received) return std::unexpected(received.error());
      if (auto relayed = relay(received->output); !relayed) return std::unexpected(relayed.error());
      if (auto taken = take_results(received->results); !taken) {
        return std::unexpected(taken.error());
      }
      if (received->ended) {
        if (auto ended = on_worker_end({}); !ended) return std::unexpected(ended.error());
        continue;
      }
      if (!ready_.empty()) continue;
      auto now = Clock::now();
      std::vector<std::size_t> overdue;
      for (const auto& [sequence, flight] : flights_) {
        if (flight.sent && flight.deadline && *flight.deadline <= now) overdue.push_back(sequence);
      }
      if (!overdue.empty()) {
        worker_->process.kill();
        if (auto ended = on_worker_end(overdue); !ended) return std::unexpected(ended.error());
        continue;
      }
      if (deadline && now >= *deadline) return std::nullopt;
    }
  }

  void use_fresh_process() override { end_idle_worker(); }

  // Asked to end, the worker ends its work in flight itself, as a process
  // interrupted would: a child or a directory it is just making is then not
  // missed, as it could be by a kill.
  void abandon() override {
    if (worker_) {
      worker_->process.end_gracefully(kGraceToEnd);
      end_worker();
    }
    drop_spare();
    platform::end_work_in_flight();
  }

  bool failed_outside_cases() const override { return failed_outside_cases_; }

 private:
  /// A case the run loop handed over and has not been handed back.
  struct Flight {
    const RunEntry* entry = nullptr;
    /// Its start has been reported.
    bool announced = false;
    /// In the worker now, started or waiting for a place there.
    bool sent = false;
    /// When it started in the worker that runs it.
    Clock::time_point started_at{};
    std::optional<Clock::time_point> deadline;
  };

  /// Starts a worker when there is something to send, and sends what may go:
  /// everything, or while suspects are run alone, the next suspect alone.
  void send_what_may_go() {
    std::vector<std::size_t> batch;
    bool anything_sent = std::ranges::any_of(flights_, [](const auto& f) { return f.second.sent; });
    if (!suspects_.empty()) {
      if (!anything_sent) {
        batch.push_back(suspects_.front());
        std::erase(unsent_, suspects_.front());
      }
    } else {
      // Cases announced here go only once announced.
      while (!unsent_.empty() && (!announce_here_ || flights_.at(unsent_.front()).announced)) {
        batch.push_back(unsent_.front());
        unsent_.pop_front();
      }
    }
    if (batch.empty()) return;
    if (!worker_) start_worker();
    std::string commands;
    for (std::size_t sequence : batch) {
      flights_.at(sequence).sent = true;
      // A suspect runs alone, whatever the run's workers.
      worker_protocol::append_run_command(commands, {sequence, suspects_.empty() ? workers_ : 1});
    }
    // A worker that has died shows as the end of its results.
    (void)worker_->process.send(commands);
  }

  /// A worker process and the folder of its journal, which lives as long.
  struct Worker {
    platform::WorkerProcess process;
    platform::TempDir folder;
    std::filesystem::path journal;
  };

  Worker spawn() {
    auto folder = platform::TempDir::create();
    if (!folder) harness_abort("failed to start a worker process: " + folder.error().message());
    std::filesystem::path journal = folder->path() / "journal";
    platform::WorkerProcess::Options options;
    options.arguments = arguments_;
    options.environment = {{kWorkerVariable, std::to_string(platform::current_process_id()) + " " +
                                                 platform::path_argument(journal)}};
    options.relay_output = settings_.no_capture;
    auto started = platform::WorkerProcess::start(options);
    if (!started) harness_abort("failed to start a worker process: " + started.error().message());
    return {std::move(*started), std::move(*folder), journal};
  }

  // A worker takes a while to start (the program loaded again, its table
  // selected again). Once one has ended early, the next is started ahead,
  // idle, so that a run with several crashes waits for that once.
  void start_worker() {
    worker_.emplace(spare_ ? std::move(*spare_) : spawn());
    spare_.reset();
    if (started_before_) spare_.emplace(spawn());
    started_before_ = true;
    std::scoped_lock lock(active_worker().lock);
    active_worker().pid = worker_->process.id();
    active_worker().journal = worker_->journal;
    active_worker().spare_pid = spare_ ? spare_->process.id() : 0;
  }

  /// The worker has nothing in flight: told there is no more, it ends.
  void end_idle_worker() {
    if (!worker_) return;
    worker_->process.close_commands();
    (void)worker_->process.wait();
    forget_worker();
  }

  void drop_spare() {
    if (!spare_) return;
    spare_->process.close_commands();
    (void)spare_->process.wait();
    spare_.reset();
    std::scoped_lock lock(active_worker().lock);
    active_worker().spare_pid = 0;
  }

  Status relay(std::string_view bytes) { return output_.write_case_output(bytes); }

  Status take_results(std::string_view bytes) {
    if (bytes.empty()) return {};
    results_pending_ += bytes;
    for (auto& report : worker_protocol::take_reports(results_pending_)) {
      auto found = flights_.find(report.sequence);
      if (found == flights_.end()) continue;
      Flight& flight = found->second;
      if (report.started) {
        flight.started_at = Clock::now();
        if (case_timeout_) flight.deadline = flight.started_at + *case_timeout_;
        // A case run again after another ended its worker started once.
        announce(flight);
        continue;
      }
      // A case's output was written before its result: it goes first.
      if (auto relayed = relay(worker_->process.take_output()); !relayed) return relayed;
      CompletedCase completed{flight.entry->descriptor, std::move(report.result), report.exec_time,
                              std::move(report.captured), report.measurement};
      completed.sequence = flight.entry->sequence;
      deliver(std::move(completed), flight);
      flights_.erase(found);
    }
    return {};
  }

  bool is_suspect(const Flight& flight) const {
    return std::ranges::find(suspects_, flight.entry->sequence) != suspects_.end();
  }

  /// Reports a case's start once. While suspects run alone, what they do is
  /// held back, in order, until it is known whether one of them did it.
  void announce(Flight& flight) {
    if (flight.announced) return;
    flight.announced = true;
    (is_suspect(flight) ? held_ : ready_).push_back(Started{flight.entry});
  }

  void deliver(CompletedCase completed, Flight& flight) {
    // A worker that died may not have told of the start.
    announce(flight);
    if (!is_suspect(flight)) {
      ready_.push_back(std::move(completed));
      return;
    }
    std::erase(suspects_, flight.entry->sequence);
    held_.push_back(std::move(completed));
    if (suspects_.empty()) end_isolation(false);
  }

  /// The suspects have run alone, or one of them has done it again. When
  /// none did, which of them did it once is not known, and each is failed
  /// saying so: the worker's end is never lost. Suspects not yet run go on
  /// as plain cases.
  void end_isolation(bool culprit_found) {
    for (Event& event : held_) {
      auto* completed = std::get_if<CompletedCase>(&event);
      if (completed && !culprit_found && !completed->result.is_failure()) {
        completed->result = {ResultKind::failed_with_message,
                             death_message(*suspect_death_) +
                                 " beside other cases; run again alone it passed, so which of "
                                 "them ended the process is not known"};
      }
      ready_.push_back(std::move(event));
    }
    held_.clear();
    suspects_.clear();
    suspect_death_.reset();
  }

  /// The worker has ended, or was killed for the overdue cases: whatever it
  /// held is cleaned up, the case that ended it is failed, and the innocent
  /// cases it was running go to a new worker.
  Status on_worker_end(const std::vector<std::size_t>& overdue) {
    // Results written before the end still count.
    for (;;) {
      auto received = worker_->process.receive(std::nullopt);
      if (!received) break;
      if (auto relayed = relay(received->output); !relayed) return relayed;
      if (auto taken = take_results(received->results); !taken) return taken;
      if (received->ended) break;
    }
    if (auto relayed = relay(worker_->process.take_output()); !relayed) return relayed;
    WorkerDeath death = end_worker();

    std::vector<std::size_t> in_worker;
    for (const auto& [sequence, flight] : flights_) {
      if (flight.sent) in_worker.push_back(sequence);
    }
    auto requeue = [&](std::size_t sequence) {
      Flight& flight = flights_.at(sequence);
      flight.sent = false;
      flight.deadline.reset();
    };
    std::vector<std::size_t> innocent;

    if (!overdue.empty()) {
      for (std::size_t sequence : in_worker) {
        if (std::ranges::find(overdue, sequence) != overdue.end()) {
          fail_overdue(sequence);
        } else {
          innocent.push_back(sequence);
        }
      }
    } else if (in_worker.empty()) {
      // A worker ends of itself only once it has no more commands: this end
      // came from a thread that a finished case left behind.
      failed_outside_cases_ = true;
      (void)platform::write_all(
          platform::StdStream::error,
          "error: the worker process ended while no case ran: " + death_message(death) + "\n");
    } else {
      std::optional<std::size_t> culprit;
      if (death.last_words && death.last_words->case_name) {
        for (std::size_t sequence : in_worker) {
          if (flights_.at(sequence).entry->descriptor.name == *death.last_words->case_name) {
            culprit = sequence;
          }
        }
      }
      if (!culprit && in_worker.size() == 1) culprit = in_worker.front();
      if (culprit) {
        for (std::size_t sequence : in_worker) {
          if (sequence != *culprit) innocent.push_back(sequence);
        }
        fail_culprit(*culprit, death);
      } else {
        // Nobody said who did it: each runs again alone until one does it
        // again.
        suspects_.assign(in_worker.begin(), in_worker.end());
        suspect_death_ = death;
        innocent = in_worker;
      }
    }
    // Innocent cases run again first, in the order they were started.
    for (auto sequence = innocent.rbegin(); sequence != innocent.rend(); ++sequence) {
      requeue(*sequence);
      unsent_.push_front(*sequence);
    }
    return {};
  }

  void fail_culprit(std::size_t sequence, const WorkerDeath& death) {
    Flight flight = flights_.at(sequence);
    flights_.erase(sequence);
    CompletedCase completed{flight.entry->descriptor, {}, elapsed(flight), {}};
    completed.sequence = sequence;
    using Kind = worker_journal::LastWords::Kind;
    if (death.last_words) completed.captured = death.last_words->output;
    if (death.last_words && death.last_words->kind == Kind::failure) {
      completed.result = {ResultKind::failed, {}};
    } else {
      completed.result = {ResultKind::failed_with_message, death_message(death)};
      if (!death.backtrace.empty()) completed.captured += "stack backtrace:\n" + death.backtrace;
    }
    if (!is_suspect(flight)) {
      deliver(std::move(completed), flight);
      return;
    }
    // A suspect that does it again is the one.
    announce(flight);
    held_.push_back(std::move(completed));
    end_isolation(true);
  }

  void fail_overdue(std::size_t sequence) {
    Flight flight = flights_.at(sequence);
    flights_.erase(sequence);
    CompletedCase completed{flight.entry->descriptor,
                            {ResultKind::time_limit_exceeded, {}},
                            elapsed(flight),
                            "the case ran past its deadline of " + seconds_text(*case_timeout_) +
                                "s (HARNESS_CASE_TIMEOUT) and was killed\n"};
    completed.sequence = sequence;
    deliver(std::move(completed), flight);
  }

  std::optional<Duration> elapsed(const Flight& flight) const {
    if (!settings_.time_thresholds) return std::nullopt;
    return Duration::from_chrono(Clock::now() - flight.started_at);
  }

  /// Reaps the worker, reads its journal and cleans up after it.
  WorkerDeath end_worker() {
    WorkerDeath death;
    death.end = worker_->process.wait();
    worker_journal::Reading reading = worker_journal::read(worker_->journal);
    clean_up_after(reading);
    death.last_words = std::move(reading.last_words);
    death.backtrace = std::move(reading.backtrace);
    forget_worker();
    return death;
  }

  void forget_worker() {
    {
      std::scoped_lock lock(active_worker().lock);
      active_worker().pid = 0;
    }
    worker_.reset();
    results_pending_.clear();
  }

  const Settings& settings_;
  std::size_t workers_;
  const bool announce_here_;
  std::vector<std::string> arguments_;
  ReportOutput& output_;
  std::optional<std::chrono::nanoseconds> case_timeout_;

  std::optional<Worker> worker_;
  std::optional<Worker> spare_;
  bool started_before_ = false;
  std::string results_pending_;

  std::map<std::size_t, Flight> flights_;
  std::deque<std::size_t> unsent_;
  std::deque<Event> ready_;

  /// Cases to run again one at a time, after a worker ended without saying
  /// which of them ended it.
  std::deque<std::size_t> suspects_;
  std::optional<WorkerDeath> suspect_death_;
  std::deque<Event> held_;
  bool failed_outside_cases_ = false;
};

}  // namespace

bool supervision_wanted() {
  if (auto isolate = environment_text("HARNESS_ISOLATE"); isolate && *isolate == "0") return false;
  if (platform::debugger_attached()) return false;
  return platform::WorkerProcess::supported();
}

std::unique_ptr<CaseExecutor> make_supervised_executor(
    const Settings& settings, std::size_t workers, std::span<const std::string> arguments,
    ReportOutput& output, std::optional<std::chrono::nanoseconds> case_timeout) {
  return std::make_unique<SupervisedExecutor>(settings, workers, arguments, output, case_timeout);
}

void end_supervised_work() {
  ActiveWorker& active = active_worker();
  std::scoped_lock lock(active.lock);
  if (active.pid != 0) {
    platform::end_and_await(active.pid, kGraceToEnd);
    clean_up_after(worker_journal::read(active.journal));
  }
  // The journals' folders are this process's own temporary directories,
  // which its own end of work in flight removes.
  if (active.spare_pid != 0) platform::end_and_await(active.spare_pid, kGraceToEnd);
}

}  // namespace bridle
