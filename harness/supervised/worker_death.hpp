#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "bridle/harness/supervised/worker_journal.hpp"
#include "bridle/platform/worker_process.hpp"

namespace bridle {

/// How a worker ended while cases ran in it.
struct WorkerDeath {
  platform::ProcessEnd end;
  std::optional<worker_journal::LastWords> last_words;
  std::string backtrace;
  /// The supervisor killed it at this deadline of a case, after it had
  /// stopped reporting: it could not tell which case overran.
  std::optional<std::chrono::nanoseconds> killed_at_deadline;
};

/// The text that says what a case did to the process: "the process was
/// killed by signal 11 (SIGSEGV) while this case ran".
std::string death_message(const WorkerDeath& death);

/// What a case killed at its deadline shows as its output.
std::string deadline_text(std::chrono::nanoseconds case_timeout);

}  // namespace bridle
