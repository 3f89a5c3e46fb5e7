#include "bridle/harness/run/case_executor.hpp"

#include <deque>
#include <unordered_map>

#include "bridle/harness/execution/case_runner.hpp"
#include "bridle/platform/in_flight.hpp"

namespace bridle {
namespace {

// A case starts on the call of `next` after the one that announced it, so
// that its `on_case_start` comes before anything it prints.
class InProcessExecutor final : public CaseExecutor {
 public:
  explicit InProcessExecutor(const Settings& settings)
      : settings_(std::make_shared<const Settings>(settings)) {}

  void start(const RunEntry& entry) override { waiting_.push_back(&entry); }

  std::expected<std::optional<Event>, platform::PlatformError> next(
      std::optional<Clock::time_point> deadline) override {
    if (announced_ != nullptr) {
      const CaseDescriptor& descriptor = *announced_->descriptor;
      threads_[descriptor.name] = {announced_->sequence,
                                   start_case(settings_, descriptor, results_)};
      announced_ = nullptr;
    }
    if (!waiting_.empty()) {
      announced_ = waiting_.front();
      waiting_.pop_front();
      return Started{announced_};
    }
    std::optional<CompletedCase> completed =
        deadline ? results_->pop_until(*deadline) : results_->pop();
    if (!completed) return std::nullopt;
    std::optional<platform::Thread> thread;
    if (auto found = threads_.find(completed->descriptor->name); found != threads_.end()) {
      completed->sequence = found->second.sequence;
      thread = std::move(found->second.thread);
      threads_.erase(found);
    }
    finish_case(thread, *completed);
    return std::move(*completed);
  }

  // The threads run on unobserved until the process ends soon after.
  void abandon() override {
    if (threads_.empty()) return;
    threads_.clear();
    platform::end_work_in_flight();
  }

 private:
  // Shared with the threads: after --fail-fast stops a run, a thread may
  // outlive the run loop.
  std::shared_ptr<const Settings> settings_;
  std::shared_ptr<ResultQueue> results_ = std::make_shared<ResultQueue>();
  std::deque<const RunEntry*> waiting_;
  const RunEntry* announced_ = nullptr;
  /// A case started and not yet handed back.
  struct Running {
    std::size_t sequence = 0;
    std::optional<platform::Thread> thread;
  };
  std::unordered_map<std::string_view, Running> threads_;
};

}  // namespace

CaseExecutor::~CaseExecutor() = default;

std::unique_ptr<CaseExecutor> make_in_process_executor(const Settings& settings) {
  return std::make_unique<InProcessExecutor>(settings);
}

}  // namespace bridle
