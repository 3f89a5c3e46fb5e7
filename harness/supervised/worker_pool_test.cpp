#include "bridle/harness/supervised/worker_pool.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace bridle {
namespace {

// Each row: the case's class (empty: none), the worker that asks for more,
// and the worker the case must go to. Rows run in order through one
// routing, as workers ask.
struct Arrival {
  std::string class_name;
  std::size_t asking;
  std::size_t worker;
};

TEST(WorkerRouting, ClassesStayWhereTheyWentOthersGoToTheWorkerThatAsks) {
  const std::vector<Arrival> arrivals = {
      {"Suite_A", 0, 0},                     // a new class goes to the worker that asks
      {"Suite_A", 1, 0},                     // ... and stays there, whoever asks
      {"Suite_B", 1, 1}, {"Suite_A", 1, 0},  // back to a class met before
      {"", 0, 0},                            // no class: whoever asks
      {"", 1, 1},        {"Suite_B", 0, 1}, {"Suite_C", 1, 1}, {"Suite_C", 0, 1},
  };
  WorkerRouting routing;
  for (std::size_t index = 0; index < arrivals.size(); ++index) {
    const Arrival& arrival = arrivals[index];
    EXPECT_EQ(routing.route(arrival.class_name, arrival.asking), arrival.worker)
        << "arrival " << index << " (" << arrival.class_name << ")";
  }
}

// A worker whose reports are all in: each case it is handed is back at
// once, at hand, but for a case of a class "Running...", which runs on. It
// counts the times it was asked with nothing at hand, each of which a real
// worker pays for with a system call.
class AnsweredWorker final : public CaseExecutor {
 public:
  explicit AnsweredWorker(std::size_t& asked_empty) : asked_empty_(asked_empty) {}

  void start(const RunEntry& entry) override {
    ++started_;
    if (entry.descriptor->class_name.starts_with("Running")) return;
    CompletedCase completed{entry.descriptor, CaseResult{}, std::nullopt, ""};
    completed.sequence = entry.sequence;
    at_hand_.push_back(std::move(completed));
  }
  std::expected<std::optional<Event>, platform::PlatformError> next(
      std::optional<Clock::time_point>) override {
    if (at_hand_.empty()) {
      ++asked_empty_;
      return std::nullopt;
    }
    Event event = std::move(at_hand_.front());
    at_hand_.pop_front();
    return event;
  }
  bool has_event_at_hand() const override { return !at_hand_.empty(); }
  void abandon() override {}
  std::size_t started() const { return started_; }

 private:
  std::size_t started_ = 0;
  std::size_t& asked_empty_;
  std::deque<CompletedCase> at_hand_;
};

/// Every worker takes cases from the first, as a pool does once its run
/// has shown itself worth them.
constexpr GrowthThresholds kAllAtOnce{std::chrono::milliseconds(0), 0};

std::vector<std::unique_ptr<CaseExecutor>> two_workers(std::unique_ptr<AnsweredWorker> first,
                                                       std::unique_ptr<AnsweredWorker> second) {
  std::vector<std::unique_ptr<CaseExecutor>> workers;
  workers.push_back(std::move(first));
  workers.push_back(std::move(second));
  return workers;
}

/// A pool of two answered workers, and a look at each.
struct TwoWorkerPool {
  explicit TwoWorkerPool(GrowthThresholds growth) {
    auto first_worker = std::make_unique<AnsweredWorker>(asked_empty);
    auto second_worker = std::make_unique<AnsweredWorker>(asked_empty);
    first = first_worker.get();
    second = second_worker.get();
    pool = make_worker_pool(two_workers(std::move(first_worker), std::move(second_worker)), growth);
  }
  std::size_t asked_empty = 0;
  const AnsweredWorker* first = nullptr;
  const AnsweredWorker* second = nullptr;
  std::unique_ptr<CaseExecutor> pool;
};

/// Cases of suites of their own, which run until the test ends.
struct RunningCases {
  explicit RunningCases(std::size_t count) : names(count), descriptors(count), entries(count) {
    for (std::size_t index = 0; index < count; ++index) {
      names[index] = "Running_" + std::to_string(index);
      descriptors[index].class_name = names[index];
      entries[index] = {index, &descriptors[index]};
    }
  }
  std::vector<std::string> names;
  std::vector<CaseDescriptor> descriptors;
  std::vector<RunEntry> entries;
};

/// `count` cases, the first `in_first` of them of suite `first`, the rest
/// of suite `rest`.
struct TwoSuiteCases {
  TwoSuiteCases(std::size_t count, std::size_t in_first, std::string_view first,
                std::string_view rest)
      : descriptors(count), entries(count) {
    for (std::size_t index = 0; index < count; ++index) {
      descriptors[index].class_name = index < in_first ? first : rest;
      entries[index] = {index, &descriptors[index]};
    }
  }
  std::vector<CaseDescriptor> descriptors;
  std::vector<RunEntry> entries;
};

TEST(WorkerPool, TakesWhatAWorkerHasAtHandBeforeAskingAnother) {
  std::size_t first_asked = 0;
  std::size_t second_asked = 0;
  auto pool = make_worker_pool(two_workers(std::make_unique<AnsweredWorker>(first_asked),
                                           std::make_unique<AnsweredWorker>(second_asked)),
                               kAllAtOnce);

  // The first worker takes the nine cases it keeps at hand, all of Suite_A
  // and all back at once; the second takes the next, a long case.
  TwoSuiteCases cases(10, 9, "Suite_A", "Running");
  for (const RunEntry& entry : cases.entries) pool->start(entry);

  std::vector<std::size_t> order;
  for (std::size_t taken = 0; taken < 9; ++taken) {
    auto event = pool->next(std::nullopt);
    ASSERT_TRUE(event.has_value() && event->has_value()) << "event " << taken;
    order.push_back(std::get<CompletedCase>(**event).sequence);
  }
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(first_asked, 0u);
  EXPECT_EQ(second_asked, 0u);
}

// Four long cases of four suites, two workers: each worker runs two at
// once rather than the first taking all it could keep at hand.
TEST(WorkerPool, AWorkerTakesNoMoreThanItsShareOfWhatIsLeft) {
  TwoWorkerPool workers(kAllAtOnce);

  RunningCases cases(4);
  for (const RunEntry& entry : cases.entries) workers.pool->start(entry);
  EXPECT_EQ(workers.first->started(), 2u);
  EXPECT_EQ(workers.second->started(), 2u);
}

// Ten long cases of one suite and one of another: the suite's worker is
// handed all it keeps at hand of them, past its share of what is left,
// since they can go to no other; the other suite goes to the other worker.
TEST(WorkerPool, AWorkerIsHandedItsOwnSuitesCasesPastItsShare) {
  TwoWorkerPool workers(kAllAtOnce);

  TwoSuiteCases cases(11, 10, "Running_Long", "Running_Other");
  for (const RunEntry& entry : cases.entries) workers.pool->start(entry);
  EXPECT_EQ(workers.first->started(), 9u);
  EXPECT_EQ(workers.second->started(), 1u);
}

// The same four cases where a worker is worth 50 ms of the run: the first
// worker starts alone with its share, and the second takes the rest once
// the run has gone on that long. Without a case that runs on, the run
// would end on the first.
TEST(WorkerPool, AnotherWorkerStartsOnceTheRunHasGoneOnLongEnough) {
  TwoWorkerPool workers(GrowthThresholds{std::chrono::milliseconds(50), 256});

  RunningCases cases(4);
  for (const RunEntry& entry : cases.entries) workers.pool->start(entry);
  EXPECT_EQ(workers.first->started(), 2u);
  EXPECT_EQ(workers.second->started(), 0u);

  auto event = workers.pool->next(CaseExecutor::Clock::now() + std::chrono::milliseconds(100));
  ASSERT_TRUE(event.has_value());
  EXPECT_FALSE(event->has_value());
  EXPECT_EQ(workers.first->started(), 2u);
  EXPECT_EQ(workers.second->started(), 2u);
}

// Enough cases for a worker's worth start every worker at once, however
// short the run so far.
TEST(WorkerPool, ManyCasesStartEveryWorkerAtOnce) {
  TwoWorkerPool workers(GrowthThresholds{std::chrono::hours(1), 256});

  RunningCases cases(256);
  for (const RunEntry& entry : cases.entries) workers.pool->start(entry);
  EXPECT_GT(workers.second->started(), 0u);
}

}  // namespace
}  // namespace bridle
