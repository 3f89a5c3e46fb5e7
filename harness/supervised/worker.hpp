#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "bridle/harness/case_table.hpp"
#include "bridle/harness/run/case_source.hpp"
#include "bridle/harness/run/selection.hpp"
#include "bridle/harness/settings/settings.hpp"
#include "bridle/harness/settings/variables.hpp"
#include "bridle/platform/mapped_words.hpp"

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

/// What a worker forked from its supervisor takes from it rather than
/// making again: the run's selection, which it would make from the same
/// settings, and the start board, in memory the two processes share.
struct ForkedStart {
  const PreparedRun* selected = nullptr;
  platform::MappedWords* board = nullptr;
};

/// Reads and removes the mark that makes this process a worker. Called before
/// any case runs, so that a harness program that a case starts is not one.
std::optional<WorkerRole> take_worker_role(const HarnessEnvironment& environment);

/// Runs the source's cases the supervisor names, as they come, and sends
/// back their results; ends the process once the supervisor has no more.
/// `before_ending`, when given, runs once the supervisor has no more cases;
/// when it fails, the worker ends with the harness's failure status, which
/// fails the run.
/// A worker forked from its supervisor is given what `forked` holds.
[[noreturn]] void run_worker(const Settings& settings, const CaseSource& source,
                             const WorkerRole& role,
                             const std::function<bool()>& before_ending = nullptr,
                             const ForkedStart* forked = nullptr);

}  // namespace bridle
