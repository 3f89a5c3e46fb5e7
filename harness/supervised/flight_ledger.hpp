#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "bridle/harness/run/case_executor.hpp"
#include "bridle/harness/supervised/sequence_map.hpp"
#include "bridle/harness/supervised/worker_death.hpp"
#include "bridle/harness/supervised/worker_protocol.hpp"

namespace bridle {

/// How a worker's end came about.
enum class WorkerEndCause {
  /// It died: a case ended it, or something from outside did.
  by_itself,
  /// The supervisor killed it because a case in it ran past its deadline.
  killed_at_deadline,
};

/// The supervisor's books of the cases in flight, and every decision taken
/// on them: which go to the worker, which started and when, which is the
/// culprit when the worker dies, which are suspects and run again alone,
/// which are innocent and run again unseen, what each one's result and time
/// are, and in what order the run loop hears of them. The words are those of
/// worker_protocol.hpp. It starts no process and reads no clock: it is told
/// what happened and when, and asked what follows.
class FlightLedger {
 public:
  using Clock = std::chrono::steady_clock;
  using Event = CaseExecutor::Event;

  struct Options {
    std::optional<std::chrono::nanoseconds> case_timeout;
    /// Results carry execution times (time thresholds are set).
    bool timed = false;
    /// A case's start is reported before it is sent, so that the output
    /// relayed from it follows its start line (--no-capture).
    bool announce_before_sending = false;
  };

  explicit FlightLedger(Options options);

  /// How many cases may run at once in the worker from now on.
  void use_case_threads(std::size_t case_threads) { case_threads_ = case_threads; }
  /// The run loop hands a case over; the entry outlives the run.
  void hand_over(const RunEntry& entry);

  /// The cases to send to the worker now, in order: every case waiting, or,
  /// while suspects run alone, the next suspect once the worker is empty.
  std::vector<worker_protocol::RunCommand> take_sendable();

  /// A start or a result arrived from the worker.
  void on_report(worker_protocol::Report report);
  /// The worker will report nothing more, though it still runs, since `now`.
  /// `board` is its start board as it stands.
  void on_worker_mute(const std::vector<worker_protocol::BoardEntry>& board, Clock::time_point now);
  /// When the first case in the worker reaches its deadline.
  std::optional<Clock::time_point> next_deadline() const;
  /// The cases in the worker past their deadlines at `now`.
  std::vector<std::size_t> overdue(Clock::time_point now) const;
  /// Whether every case past its deadline at `now` has told what it printed
  /// so far.
  bool overdue_have_told(Clock::time_point now) const;
  /// The worker has ended, at `now`; `board` is its start board (empty when
  /// it left none).
  void on_worker_end(const WorkerDeath& death,
                     const std::vector<worker_protocol::BoardEntry>& board, WorkerEndCause cause,
                     Clock::time_point now);

  /// The next thing for the run loop to hear: a start or a completed case.
  std::optional<Event> next_event();
  /// Whether `next_event` has one.
  bool has_event() const;
  /// A worker died while no case ran in it: the run has not succeeded, and
  /// this text (once) says so.
  std::optional<std::string> take_outside_failure();
  bool failed_outside_cases() const { return failed_outside_cases_; }
  /// Whether every case handed over has gone to the worker.
  bool all_sent() const { return unsent_.empty(); }
  /// Whether the worker holds a case it has not reported.
  bool worker_busy() const;

 private:
  struct Flight {
    const RunEntry* entry = nullptr;
    /// Its start has been reported to the run loop.
    bool announced = false;
    /// Handed over to the worker now.
    bool in_worker = false;
    /// When it started in the worker that runs it, when known.
    std::optional<Clock::time_point> started_at;
    /// What it printed before its deadline, as the worker told it.
    std::optional<std::string> output_so_far;
  };

  /// The case in flight with this number, which there must be.
  Flight& flight_at(std::size_t sequence);
  const Flight& flight_at(std::size_t sequence) const;
  bool is_suspect(std::size_t sequence) const;
  void announce(Flight& flight);
  void deliver(CompletedCase completed);
  void end_isolation(bool culprit_found);
  /// Finds who ended the worker: the culprit fails, or the running cases
  /// become suspects.
  void blame(const WorkerDeath& death, const std::vector<std::size_t>& running,
             WorkerEndCause cause, Clock::time_point now);
  void fail_culprit(std::size_t sequence, const WorkerDeath& death, Clock::time_point now);
  void fail_overdue(std::size_t sequence, Clock::time_point now);
  /// The culprit's result goes out; a suspect found alone ends the isolation.
  void settle_culprit(CompletedCase completed);
  CompletedCase completed_of(const Flight& flight, CaseResult result, std::string captured,
                             Clock::time_point now) const;
  std::vector<std::size_t> running_at_end(const std::vector<worker_protocol::BoardEntry>& board);
  std::optional<Clock::time_point> deadline_of(const Flight& flight) const;

  const Options options_;
  std::size_t case_threads_ = 1;
  /// The cases handed over and not yet reported.
  SequenceMap<Flight> flights_;
  std::deque<std::size_t> unsent_;
  /// Events for the run loop, from `ready_taken_` on. Taken to the last
  /// before the worker is heard again, they then leave the storage to the
  /// next: a deque of events this large would allocate one per event.
  std::vector<Event> ready_;
  std::size_t ready_taken_ = 0;
  /// Since when the worker has said nothing more.
  std::optional<Clock::time_point> muted_at_;

  /// Cases that run again one at a time, after a worker ended without
  /// saying which of them ended it; what they do is held until it is known.
  std::deque<std::size_t> suspects_;
  std::optional<WorkerDeath> suspect_death_;
  std::vector<Event> held_;

  std::optional<std::string> outside_failure_;
  bool failed_outside_cases_ = false;
};

}  // namespace bridle
