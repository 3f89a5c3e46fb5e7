#pragma once

#include <memory>
#include <vector>

#include "bridle/harness/run/case_executor.hpp"

namespace bridle {

/// Runs a run's cases in several worker processes at once, each watched as
/// a lone worker is. Cases of one class (a GoogleTest suite) all go to one
/// worker, in the order they come; any other case goes to the worker with
/// the fewest in hand. The pool takes every case the run loop has at once
/// and hands each worker only what it needs to keep busy.
std::unique_ptr<CaseExecutor> make_worker_pool(std::vector<std::unique_ptr<CaseExecutor>> workers);

/// Which of `loads` (cases in hand per worker) a new case goes to: the
/// first of the least loaded.
std::size_t least_loaded(const std::vector<std::size_t>& loads);

}  // namespace bridle
