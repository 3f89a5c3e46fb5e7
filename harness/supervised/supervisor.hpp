#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "bridle/harness/run/case_executor.hpp"
#include "bridle/harness/run/process_plan.hpp"
#include "bridle/harness/run/process_sharing.hpp"
#include "bridle/harness/supervised/worker_link.hpp"

namespace bridle {

class ReportOutput;

/// Whether a run's cases go to a worker process: unless one process is asked
/// for (HARNESS_ISOLATE is "0"), a debugger is attached (breakpoints then
/// work), or the platform cannot start one.
bool supervision_wanted(bool one_process_asked);

/// Runs the cases in worker processes, the same program started again with
/// `arguments` (the program first), and watches them: a worker that a case
/// ends (a crash, an exit, a deadline) costs that case alone. The plan says
/// how many workers there are and how many cases run in each at once, each
/// within the settings' deadline; the sharing, how the cases share them. Relayed case output
/// (--no-capture) goes to `output`. The first worker writes `first_journal`, a file already made; a
/// forked worker takes `selected`, the run's selection, as its own.
std::unique_ptr<CaseExecutor> make_supervised_executor(
    const Settings& settings, ProcessSharing sharing, const ProcessPlan& plan,
    std::span<const std::string> arguments, ReportOutput& output,
    std::shared_ptr<platform::TempFile> first_journal, const PreparedRun& selected);

}  // namespace bridle
