/*
 * Runs started cases on threads of this process and collects their results through one shared
 * queue. `start` files what `start_case` returns under the case's name; `next` pops a result,
 * takes that entry out of the map and passes both to `finish_case`. The map therefore holds the
 * cases started but not yet handed back.
 */
#include "bridle/harness/case_executor.hpp"

#include <unordered_map>

#include "bridle/harness/case_runner.hpp"
#include "bridle/platform/in_flight.hpp"

namespace harness {
namespace {

class InProcessExecutor final : public CaseExecutor {
 public:
  explicit InProcessExecutor(const Settings& settings)
      : settings_(std::make_shared<const Settings>(settings)) {}

  void start(const RunEntry& entry) override {
    // Names must differ among cases in flight: a repeated key would overwrite the earlier case's
    // thread.
    threads_[entry.descriptor.name] = start_case(settings_, entry.descriptor, results_);
  }

  std::expected<std::optional<CompletedCase>, platform::PlatformError> next(
      std::optional<Clock::time_point> deadline) override {
    std::optional<CompletedCase> completed =
        deadline ? results_->pop_until(*deadline) : results_->pop();
    if (!completed) return std::nullopt;
    std::optional<platform::Thread> thread;
    if (auto found = threads_.find(completed->descriptor.name); found != threads_.end()) {
      thread = std::move(found->second);
      threads_.erase(found);
    }
    finish_case(thread, *completed);
    return completed;
  }

  // The threads run on unobserved until the process ends soon after.
  void abandon() override {
    // With every started case handed back, no work is left to end.
    if (threads_.empty()) return;
    threads_.clear();
    platform::end_work_in_flight();
  }

 private:
  // Shared with the threads: after --fail-fast stops a run, a thread may
  // outlive the run loop.
  std::shared_ptr<const Settings> settings_;
  // Shared like the settings, so a thread that outlives the executor still has a queue to deliver
  // to.
  std::shared_ptr<ResultQueue> results_ = std::make_shared<ResultQueue>();
  std::unordered_map<std::string_view, std::optional<platform::Thread>> threads_;
};

}  // namespace

CaseExecutor::~CaseExecutor() = default;

std::unique_ptr<CaseExecutor> make_in_process_executor(const Settings& settings) {
  return std::make_unique<InProcessExecutor>(settings);
}

}  // namespace harness
