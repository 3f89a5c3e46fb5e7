#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "bridle/harness/case_executor.hpp"

namespace bridle {

class ReportOutput;

/// Whether a run's cases go to a worker process: unless HARNESS_ISOLATE is
/// "0", a debugger is attached (breakpoints then work), or the platform
/// cannot start one.
bool supervision_wanted();

/// Runs the cases in a worker process, the same program started again with
/// `arguments` (the program first), and watches it: a worker that a case
/// ends (a crash, an exit, a deadline) costs that case alone. Relayed case
/// output (--no-capture) goes to `output`. `case_timeout` is the deadline of
/// each case, when one is set.
std::unique_ptr<CaseExecutor> make_supervised_executor(
    const Settings& settings, std::size_t workers, std::span<const std::string> arguments,
    ReportOutput& output, std::optional<std::chrono::nanoseconds> case_timeout);

/// Kills the running worker and cleans up after it: for an interrupt of the
/// supervising process. Any thread may call it.
void end_supervised_work();

}  // namespace bridle
