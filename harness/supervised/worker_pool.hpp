#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bridle/harness/run/case_executor.hpp"
#include "bridle/harness/supervised/pool_growth.hpp"

namespace bridle {

/// Runs a run's cases in several worker processes at once, each watched as
/// a lone worker is. Cases of one class (a GoogleTest suite) all go to one
/// worker, in the order they come. The pool takes every case the run loop
/// has at once and hands each worker only what it needs to keep busy: a
/// worker that wants more takes the next cases no worker has yet, so that
/// a faster worker takes a larger share. Workers start as the run shows
/// itself worth them (see pool_growth.hpp): the first with the first case.
std::unique_ptr<CaseExecutor> make_worker_pool(std::vector<std::unique_ptr<CaseExecutor>> workers,
                                               GrowthThresholds growth = {});

/// Which worker each case goes to as workers ask for more, in run order: a
/// case of a class the pool has met goes where that class went; any other
/// to the worker that asks, and its class, when it has one, then stays
/// there.
class WorkerRouting {
 public:
  std::size_t route(std::string_view class_name, std::size_t asking);

 private:
  std::unordered_map<std::string_view, std::size_t> class_worker_;
  std::optional<std::string_view> last_class_;
  std::size_t last_worker_ = 0;
};

}  // namespace bridle
