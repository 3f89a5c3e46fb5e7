#include "bridle/harness/supervised/worker_pool.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <string_view>

#include "bridle/harness/run/process_plan.hpp"
#include "bridle/harness/supervised/pool_growth.hpp"

namespace bridle {
namespace {

/// How long the pool waits on one busy worker before it looks at the
/// others again: short while results flow, longer while every case runs a
/// while. A result of another worker waits no longer than this.
constexpr auto kFirstSlice = std::chrono::milliseconds(1);
constexpr auto kLongestSlice = std::chrono::milliseconds(25);
/// A deadline that has passed: the worker is asked without waiting.
constexpr CaseExecutor::Clock::time_point kLongPast{};

class WorkerPool final : public CaseExecutor {
 public:
  WorkerPool(std::vector<std::unique_ptr<CaseExecutor>> workers, GrowthThresholds growth)
      : growth_(growth) {
    for (auto& worker : workers) slots_.push_back(Slot{std::move(worker)});
  }

  // Every worker is told first, so that they end side by side rather than
  // each after the one before it.
  ~WorkerPool() override {
    for (Slot& slot : slots_) slot.executor->let_workers_end();
  }

  void use_case_threads(std::size_t case_threads) override {
    for (Slot& slot : slots_) {
      slot.executor->use_case_threads(threads_per_process(case_threads, slots_.size()));
    }
  }

  // Everything: which worker a case goes to is decided here, and a worker's
  // share may stand anywhere in the run's order.
  std::size_t lookahead() const override { return std::numeric_limits<std::size_t>::max() / 4; }

  // A case waits here until a worker wants more: the worker that runs
  // faster (alone on its processor, its cases shorter) then takes more of
  // the run, and the workers end close together.
  void start(const RunEntry& entry) override {
    all_handed_over_ = false;
    if (!first_case_at_) first_case_at_ = Clock::now();
    unrouted_.push_back(&entry);
    ++outstanding_;
    // Once every worker holds all it keeps, a case can only wait.
    if (!all_full_) feed_all();
  }

  std::expected<std::optional<Event>, platform::PlatformError> next(
      std::optional<Clock::time_point> deadline) override {
    // What a worker already sent comes first: asking the others each time
    // would cost a system call per event.
    for (std::size_t k = 0; k < slots_.size(); ++k) {
      const std::size_t index = (turn_ + k) % slots_.size();
      if (slots_[index].handed != 0 && slots_[index].executor->has_event_at_hand()) {
        return taken(index, slots_[index].executor->next(kLongPast));
      }
    }
    for (;;) {
      // Each worker is asked what it has without waiting: a deadline
      // long past says so.
      const auto asked_at = kLongPast;
      for (std::size_t k = 0; k < slots_.size(); ++k) {
        const std::size_t index = (turn_ + k) % slots_.size();
        if (slots_[index].handed == 0) continue;
        auto event = slots_[index].executor->next(asked_at);
        if (!event || *event) return taken(index, std::move(event));
      }
      const std::size_t busiest = most_handed();
      if (slots_[busiest].handed == 0) return std::nullopt;
      const auto now = Clock::now();
      if (deadline && now >= *deadline) return std::nullopt;
      // A worker that has become worth starting takes its share now;
      // until then, the wait ends when it does.
      const std::optional<Clock::time_point> due = next_worker_due();
      if (due && *due <= now) {
        feed_all();
        continue;
      }
      auto until = now + slice_;
      if (deadline && *deadline < until) until = *deadline;
      if (due && *due < until) until = *due;
      auto event = slots_[busiest].executor->next(until);
      if (!event || *event) return taken(busiest, std::move(event));
      slice_ = std::min<Clock::duration>(slice_ * 2, kLongestSlice);
    }
  }

  // Each worker hears it once the last of its share is handed to it.
  void all_handed_over() override {
    all_handed_over_ = true;
    feed_all();
  }

  // Told all at once, they end side by side; each is then awaited.
  void finish_run() override {
    for (Slot& slot : slots_) slot.executor->let_workers_end();
    for (Slot& slot : slots_) slot.executor->finish_run();
  }

  void use_fresh_process() override {
    for (Slot& slot : slots_) slot.executor->use_fresh_process();
  }

  // Every worker is told first, so that the run ends once the slowest has
  // ended rather than after them all, one by one.
  void abandon() override {
    begin_abandoning();
    for (Slot& slot : slots_) slot.executor->abandon();
  }

  void begin_abandoning() override {
    for (Slot& slot : slots_) slot.executor->begin_abandoning();
  }

  bool cases_write_standard_output() const override { return false; }

  bool failed_outside_cases() const override {
    return std::ranges::any_of(
        slots_, [](const Slot& slot) { return slot.executor->failed_outside_cases(); });
  }

 private:
  struct Slot {
    std::unique_ptr<CaseExecutor> executor;
    /// Cases this worker will run, not yet handed to it.
    std::deque<const RunEntry*> waiting = {};
    /// Cases handed to it and not yet back.
    std::size_t handed = 0;
  };

  /// Hands each worker what keeps it busy, as many as it runs at once and
  /// the next ones it keeps at hand, from its own cases and then from those
  /// no worker has yet. A case taken that way may be another's (its class
  /// went there): each is fed again until none takes more.
  void feed_all() {
    start_workers_worth_it();
    bool handed_more = true;
    while (handed_more) {
      handed_more = false;
      for (std::size_t index = 0; index < started_; ++index) {
        handed_more = feed(index) || handed_more;
      }
    }
    for (Slot& slot : slots_) tell_when_all_handed(slot);
    all_full_ = std::ranges::all_of(
        slots_, [](const Slot& slot) { return slot.handed >= most_kept(slot); });
  }

  /// Workers start as the run shows itself worth them: a run of a few fast
  /// cases ends on one worker sooner than a second could start and end.
  /// A worker started is one fed: its process starts with its first case.
  void start_workers_worth_it() {
    while (started_ < slots_.size()) {
      PoolProgress progress{started_, slots_.size(), outstanding_, unrouted_.size(), {}};
      // The clock is read only where the time could decide.
      if (started_ != 0 && progress.unrouted != 0 && outstanding_ < growth_.outstanding) {
        progress.running_for = Clock::now() - *first_case_at_;
      }
      if (!starts_another_worker(progress, growth_)) return;
      ++started_;
    }
  }

  /// When the next worker becomes worth starting, if it will by time alone.
  std::optional<Clock::time_point> next_worker_due() const {
    if (started_ == 0 || started_ >= slots_.size() || unrouted_.empty()) return std::nullopt;
    return *first_case_at_ + growth_.running_for;
  }

  /// As many as the worker runs at once and the next ones it keeps at hand.
  static std::size_t most_kept(const Slot& slot) {
    return std::max<std::size_t>(1, slot.executor->lookahead()) + kRunningAtOnceAtLeast;
  }

  /// Whether the worker was handed any case. A worker holds no more than
  /// its share of what is left, so that a few long cases do not all go to
  /// the first worker that asks.
  bool feed(std::size_t index) {
    Slot& slot = slots_[index];
    const std::size_t share = (outstanding_ + slots_.size() - 1) / slots_.size();
    const std::size_t kept = most_kept(slot);
    const std::size_t wanted = std::min(kept, share);
    bool handed = false;
    // Cases of its own classes can go nowhere else: only what it keeps at
    // hand holds them back.
    while (slot.handed < kept &&
           (!slot.waiting.empty() || (slot.handed < wanted && route_one_for(index)))) {
      slot.executor->start(*slot.waiting.front());
      slot.waiting.pop_front();
      ++slot.handed;
      handed = true;
    }
    return handed;
  }

  /// Routes waiting cases, in run order, until one goes to the worker
  /// that asks; says whether one did.
  bool route_one_for(std::size_t asking) {
    while (!unrouted_.empty()) {
      const RunEntry& entry = *unrouted_.front();
      unrouted_.pop_front();
      const std::size_t chosen = routing_.route(entry.descriptor->class_name, asking);
      slots_[chosen].waiting.push_back(&entry);
      if (entry.sequence >= slot_of_.size()) slot_of_.resize(entry.sequence + 1);
      slot_of_[entry.sequence] = chosen;
      if (chosen == asking) return true;
    }
    return false;
  }

  void tell_when_all_handed(Slot& slot) const {
    if (all_handed_over_ && slot.waiting.empty() && unrouted_.empty()) {
      slot.executor->all_handed_over();
    }
  }

  std::size_t most_handed() const {
    std::size_t busiest = 0;
    for (std::size_t index = 1; index < slots_.size(); ++index) {
      if (slots_[index].handed > slots_[busiest].handed) busiest = index;
    }
    return busiest;
  }

  std::expected<std::optional<Event>, platform::PlatformError> taken(
      std::size_t index, std::expected<std::optional<Event>, platform::PlatformError> event) {
    slice_ = kFirstSlice;
    turn_ = index + 1;
    if (event && *event) {
      if (auto* completed = std::get_if<CompletedCase>(&**event)) {
        --slots_[slot_of_.at(completed->sequence)].handed;
        --outstanding_;
        feed_all();
      }
    }
    return event;
  }

  // A worker runs at least this many at once; feeding past its lookahead
  // by this much keeps each of its threads busy.
  static constexpr std::size_t kRunningAtOnceAtLeast = 8;

  std::vector<Slot> slots_;
  const GrowthThresholds growth_;
  /// Slots whose workers may take cases: the first ones.
  std::size_t started_ = 0;
  std::optional<Clock::time_point> first_case_at_;
  /// Cases no worker has yet, in run order.
  std::deque<const RunEntry*> unrouted_;
  /// Cases started and not yet back, wherever they wait.
  std::size_t outstanding_ = 0;
  /// Every worker held all it keeps when last fed.
  bool all_full_ = false;
  WorkerRouting routing_;
  /// The worker each case handed over went to, by its sequence number.
  std::vector<std::size_t> slot_of_;
  std::size_t turn_ = 0;
  bool all_handed_over_ = false;
  Clock::duration slice_ = kFirstSlice;
};

}  // namespace

std::size_t WorkerRouting::route(std::string_view class_name, std::size_t asking) {
  if (class_name.empty()) return asking;
  // A class's cases mostly come one after another: the last one answers
  // without a look-up.
  if (last_class_ && class_name == *last_class_) return last_worker_;
  last_class_ = class_name;
  last_worker_ = class_worker_.try_emplace(class_name, asking).first->second;
  return last_worker_;
}

std::unique_ptr<CaseExecutor> make_worker_pool(std::vector<std::unique_ptr<CaseExecutor>> workers,
                                               GrowthThresholds growth) {
  return std::make_unique<WorkerPool>(std::move(workers), growth);
}

}  // namespace bridle
