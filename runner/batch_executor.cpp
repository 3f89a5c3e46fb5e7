#include "runner/batch_executor.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "bridle/platform/terminal.hpp"
#include "runner/batch_plan.hpp"
#include "runner/batch_stretches.hpp"
#include "runner/told_text.hpp"
#include "runner/whole_test.hpp"

namespace bridle::runner {

namespace {

/// A program's listing for one round: only the cases handed over run, each
/// with the entry it was handed over as.
struct RoundListing {
  std::size_t program = 0;
  std::vector<ListedCase> listing;
  std::vector<const RunEntry*> entries;
  /// Where each case came in the order the run loop handed them over.
  std::vector<std::size_t> handed_at;
};

struct Job {
  const RoundListing* round = nullptr;
  BatchRange range;
};

/// About how many cases a batch of a shuffled run holds.
constexpr std::size_t kShuffledBatch = 8;

/// The first place in start order among a job's cases.
std::size_t first_handed(const Job& job) {
  std::size_t first = std::numeric_limits<std::size_t>::max();
  for (std::size_t i = job.range.first; i < job.range.first + job.range.count; ++i)
    if (job.round->entries[i] != nullptr) first = std::min(first, job.round->handed_at[i]);
  return first;
}

/// The engine's result of a case: a failure carries what its framework said
/// of it, which the report adds to the case's output unless the output
/// already holds it (a framework that reports on standard output).
bridle::CaseResult engine_result(const runner::CaseResult& result, std::string_view captured,
                                 bool past_deadline) {
  switch (result.verdict) {
    case CaseVerdict::passed:
      return {ResultKind::ok, {}};
    case CaseVerdict::skipped:
      return {ResultKind::ignored, result.text};
    case CaseVerdict::failed:
      break;
  }
  if (past_deadline) return {ResultKind::time_limit_exceeded, result.text};
  const bool told = output_tells(captured, result.text);
  return {told ? ResultKind::failed : ResultKind::failed_with_message, result.text};
}

class BatchExecutor final : public CaseExecutor {
 public:
  BatchExecutor(const ForeignCases& cases, const BatchRunChoices& choices)
      : cases_(cases),
        limits_(choices.limits),
        timed_(choices.timed),
        in_handed_order_(choices.in_handed_order),
        runs_first_(choices.runs_first) {}

  ~BatchExecutor() override {
    live_.close_and_kill();
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    work_changed_.notify_all();
    for (auto& thread : threads_) thread.join();
  }

  void use_case_threads(std::size_t case_threads) override {
    case_threads_ = std::max<std::size_t>(1, case_threads);
  }

  std::size_t lookahead() const override { return std::numeric_limits<std::size_t>::max() / 4; }

  void start(const RunEntry& entry) override {
    // An ignored case (GoogleTest's DISABLED_ ones) is told as such and
    // reaches no batch, as the engine's own executors tell it.
    if (entry.descriptor->ignore) {
      push(Started{&entry});
      CompletedCase completed;
      completed.descriptor = entry.descriptor;
      completed.sequence = entry.sequence;
      completed.result = {ResultKind::ignored, {}};
      push(std::move(completed));
      return;
    }
    handed_.push_back(&entry);
  }

  std::expected<std::optional<Event>, platform::PlatformError> next(
      std::optional<Clock::time_point> deadline) override {
    if (!handed_.empty()) plan();
    std::unique_lock lock(mutex_);
    auto ready = [this] { return !events_.empty(); };
    if (deadline) {
      if (!events_changed_.wait_until(lock, *deadline, ready)) return std::nullopt;
    } else {
      events_changed_.wait(lock, ready);
    }
    Event event = std::move(events_.front());
    events_.pop_front();
    return event;
  }

  // A process may still be ending after its last case was reported; what
  // it ends with counts in the verdict.
  void finish_run() override {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
  }

  void abandon() override {
    live_.close_and_kill();
    std::lock_guard lock(mutex_);
    jobs_.clear();
  }

  bool cases_write_standard_output() const override { return false; }

  bool failed_outside_cases() const override { return failed_outside_cases_; }

 private:
  class Sink;

  /// The batches of the cases, in the order they start.
  std::vector<Job> plan_jobs(std::span<const RunEntry* const> handed) {
    // In the programs' order: batches of one size start as their programs come.
    std::map<std::size_t, RoundListing*> by_program;
    for (std::size_t k = 0; k < handed.size(); ++k) {
      const RunEntry* entry = handed[k];
      auto ref = cases_.locate(*entry->descriptor);
      if (!ref) continue;
      RoundListing*& round = by_program[ref->program];
      if (round == nullptr) {
        round = &rounds_.emplace_back();
        round->program = ref->program;
        round->listing = cases_.programs()[ref->program].cases;
        for (auto& listed : round->listing) listed.runs = false;
        round->entries.assign(round->listing.size(), nullptr);
        round->handed_at.assign(round->listing.size(), 0);
      }
      round->handed_at[ref->position] = k;
      round->listing[ref->position].runs = true;
      round->entries[ref->position] = entry;
    }
    std::vector<Job> planned;
    for (const auto& [program, round] : by_program) {
      const ForeignProgram& of = cases_.programs()[program];
      // A test run whole is its own batch.
      if (of.whole) {
        planned.push_back({round, {0, 1}});
        continue;
      }
      const FrameworkDriver& driver = *of.driver;
      // A shuffled run's batches are short, so that the order they start in
      // changes the order of the cases, each batch in its listing's order.
      const auto of_program = static_cast<std::size_t>(
          std::ranges::count_if(round->entries, [](const RunEntry* entry) { return entry; }));
      const std::size_t planned_for =
          in_handed_order_ ? std::max(case_threads_, of_program / (2 * kShuffledBatch))
                           : case_threads_;
      for (const BatchRange range : plan_batches(round->listing, driver, planned_for))
        for (const BatchRange stretch : stretches_to_run(round->listing, of.deadlines, range))
          planned.push_back({round, stretch});
    }
    if (in_handed_order_) {
      std::ranges::stable_sort(planned, {}, [](const Job& job) { return first_handed(job); });
    } else {
      // The longest batches start first, so that none is left alone at the end.
      std::ranges::stable_sort(planned, std::greater{},
                               [](const Job& job) { return job.range.count; });
    }
    return planned;
  }

  /// Deals the cases handed over since the last plan into batches: those
  /// that run first into batches of their own, ahead of the others.
  void plan() {
    std::vector<Job> planned;
    if (runs_first_) {
      std::vector<const RunEntry*> first;
      std::vector<const RunEntry*> rest;
      for (const RunEntry* entry : handed_)
        (runs_first_(*entry->descriptor) ? first : rest).push_back(entry);
      planned = plan_jobs(first);
      std::ranges::move(plan_jobs(rest), std::back_inserter(planned));
    } else {
      planned = plan_jobs(handed_);
    }
    handed_.clear();
    {
      std::lock_guard lock(mutex_);
      jobs_.insert(jobs_.end(), planned.begin(), planned.end());
      while (threads_.size() < std::min(case_threads_, threads_.size() + jobs_.size()))
        threads_.emplace_back([this] { work(); });
    }
    work_changed_.notify_all();
  }

  void work() {
    std::unique_lock lock(mutex_);
    while (true) {
      work_changed_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
      if (closing_) return;
      const Job job = jobs_.front();
      jobs_.pop_front();
      ++busy_;
      lock.unlock();
      BatchReading rest = run_job(job);
      if (rest.failed_after_cases) tell_failure_after_cases(job, *rest.failed_after_cases);
      lock.lock();
      --busy_;
      if (rest.rest.count > 0 && !live_.closed()) requeue(job, rest);
      if (jobs_.empty() && busy_ == 0) idle_.notify_all();
    }
  }

  /// The rest of a batch whose process stopped early, at the front: it is
  /// what is running late. Called with the mutex held.
  void requeue(const Job& job, const BatchReading& rest) {
    if (rest.one_at_a_time) {
      // In listing order.
      std::vector<Job> alone;
      for (std::size_t i = rest.rest.first; i < rest.rest.first + rest.rest.count; ++i)
        if (job.round->listing[i].runs) alone.push_back({job.round, {i, 1}});
      jobs_.insert(jobs_.begin(), alone.begin(), alone.end());
    } else {
      jobs_.push_front({job.round, rest.rest});
    }
    work_changed_.notify_all();
  }

  BatchReading run_job(const Job& job);

  /// A batch process that ended badly after its cases fails the run, as
  /// standard error says: no case's result shows it.
  void tell_failure_after_cases(const Job& job, const std::string& what) {
    failed_outside_cases_ = true;
    const ForeignProgram& program = cases_.programs()[job.round->program];
    std::string message =
        "error: a process of " + program.shown_name + " ended badly after its cases: " + what;
    if (!message.ends_with('\n')) message += '\n';
    (void)platform::write_all(platform::StdStream::error, message);
  }

  void push(Event event) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(event));
    }
    events_changed_.notify_one();
  }

  void push_all(std::vector<Event>& events) {
    if (events.empty()) return;
    {
      std::lock_guard lock(mutex_);
      for (auto& event : events) events_.push_back(std::move(event));
    }
    events.clear();
    events_changed_.notify_one();
  }

  const ForeignCases& cases_;
  const BatchLimits limits_;
  const bool timed_;
  const bool in_handed_order_;
  const std::function<bool(const CaseDescriptor&)> runs_first_;
  std::size_t case_threads_ = 1;
  /// Handed over and not yet planned (the run loop's thread only).
  std::vector<const RunEntry*> handed_;
  /// Every round's listings, in place for the jobs that view them.
  std::deque<RoundListing> rounds_;
  LiveChildren live_;

  std::mutex mutex_;
  std::condition_variable work_changed_;
  std::condition_variable events_changed_;
  std::condition_variable idle_;
  /// Jobs taken and not yet done.
  std::size_t busy_ = 0;
  std::deque<Job> jobs_;
  std::deque<Event> events_;
  std::vector<std::thread> threads_;
  bool closing_ = false;
  std::atomic<bool> failed_outside_cases_ = false;
};

/// Turns what a batch process tells into the engine's events: a case that
/// settles without having been told to start starts just before.
class BatchExecutor::Sink final : public BatchSink {
 public:
  Sink(BatchExecutor& executor, const RoundListing& round) : executor_(executor), round_(round) {}

  void started(std::size_t position) override {
    if (started_.insert(position).second) held_.emplace_back(Started{round_.entries[position]});
  }

  void settled(const runner::CaseResult& result, std::string captured, std::optional<Duration> time,
               bool past_deadline) override {
    // Cases a process settles as it is abandoned are not reported.
    if (executor_.live_.closed()) return;
    const RunEntry* entry = round_.entries[result.position];
    started(result.position);
    CompletedCase completed;
    completed.descriptor = entry->descriptor;
    completed.sequence = entry->sequence;
    completed.result = engine_result(result, captured, past_deadline);
    completed.captured = std::move(captured);
    if (executor_.timed_) completed.exec_time = time.value_or(Duration{});
    held_.emplace_back(std::move(completed));
  }

  void flush() override { executor_.push_all(held_); }

 private:
  BatchExecutor& executor_;
  const RoundListing& round_;
  std::unordered_set<std::size_t> started_;
  /// Told and not yet handed on, in order.
  std::vector<Event> held_;
};

BatchReading BatchExecutor::run_job(const Job& job) {
  Sink sink(*this, *job.round);
  const ForeignProgram& program = cases_.programs()[job.round->program];
  // The cases of a job share their own deadline.
  const BatchLimits limits = limits_with_deadline(limits_, program.deadline_of(job.range.first));
  if (program.whole) {
    run_whole_test_process(*program.whole, limits, sink, live_);
    sink.flush();
    return {};
  }
  BatchReading reading =
      run_batch_process(program, job.round->listing, job.range, limits, sink, live_);
  sink.flush();
  return reading;
}

}  // namespace

std::unique_ptr<CaseExecutor> make_batch_executor(const ForeignCases& cases,
                                                  const BatchRunChoices& choices) {
  return std::make_unique<BatchExecutor>(cases, choices);
}

}  // namespace bridle::runner
