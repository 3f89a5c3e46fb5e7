#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "bridle/harness/run/case_executor.hpp"
#include "bridle/harness/supervised/worker_link.hpp"

namespace bridle {

class ReportOutput;

/// Whether a run's cases go to a worker process: unless HARNESS_ISOLATE is
/// "0", a debugger is attached (breakpoints then work), or the platform
/// cannot start one.
bool supervision_wanted();

/// Runs the cases in a worker process, the same program started again with
/// `arguments` (the program first), and watches it: a worker that a case
/// ends (a crash, an exit, a deadline) costs that case alone; up to
/// `case_threads` cases run in it at once. Relayed case
/// output (--no-capture) goes to `output`. `case_timeout` is the deadline of
/// each case, when one is set.
std::unique_ptr<CaseExecutor> make_supervised_executor(
    const Settings& settings, std::size_t case_threads, std::span<const std::string> arguments,
    ReportOutput& output, std::optional<std::chrono::nanoseconds> case_timeout);

}  // namespace bridle
