#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "bridle/harness/case_table.hpp"
#include "bridle/harness/run/selection.hpp"
#include "bridle/harness/settings/settings.hpp"
#include "bridle/harness/settings/variables.hpp"

namespace bridle {

/// The environment variable that makes a process a worker; its value is the
/// supervisor's process id and the path of the worker's journal.
inline constexpr std::string_view kWorkerVariable = variable_name(Variable::worker);

/// How this process was started as a worker: by whom, and where to keep its
/// journal.
struct WorkerRole {
  unsigned long supervisor = 0;
  std::filesystem::path journal;
};

/// Reads and removes the mark that makes this process a worker. Called before
/// any case runs, so that a harness program that a case starts is not one.
std::optional<WorkerRole> take_worker_role(const HarnessEnvironment& environment);

/// Runs the cases the supervisor names, as they come, and sends back their
/// results; ends the process once the supervisor has no more.
/// `before_ending`, when given, runs once the supervisor has no more cases;
/// when it fails, the worker ends with the harness's failure status, which
/// fails the run.
/// A worker forked from its supervisor is given the supervisor's
/// selection, which it would otherwise make again from the same settings.
[[noreturn]] void run_worker(const Settings& settings, CaseTable table, const WorkerRole& role,
                             const std::function<bool()>& before_ending = nullptr,
                             const PreparedRun* selected = nullptr);

}  // namespace bridle
