#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridle/harness/case.hpp"

namespace bridle::worker_journal {

// A worker writes down, in a file its supervisor named, what the supervisor
// must know should the worker die: the children and temporary directories it
// holds, and its last words, which say which case ended it and how.

/// Starts writing the journal at `path`: from now on children and temporary
/// directories are noted as they come and go, and a fatal signal, an exit or
/// an uncaught failure (an exception out of a thread, `std::terminate`)
/// leaves last words: the output of its case so far with the abort report.
void start(const std::filesystem::path& path);

/// Whether this process writes a journal (it is a supervised worker).
bool started();

/// How a worker ended, as its last words tell it.
struct LastWords {
  enum class Kind { signal, exit, failure, sanitizer };
  Kind kind = Kind::signal;
  /// The signal, or the exit status when the system told it.
  std::optional<int> number;
  /// The case whose thread spoke them; none for a thread of no case.
  std::optional<std::string> case_name;
  /// The case's output so far (for a failure, with the abort report).
  std::string output;
};

/// What the supervisor reads from a dead worker's journal.
struct Reading {
  /// Children still registered: their trees are to be killed.
  std::vector<long long> children;
  /// Temporary directories still held: they are to be removed.
  std::vector<std::filesystem::path> directories;
  std::optional<LastWords> last_words;
  /// The backtrace of a fatal signal, when backtraces are on.
  std::string backtrace;
};

Reading read(const std::filesystem::path& path);

}  // namespace bridle::worker_journal
