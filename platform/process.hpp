#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridle/platform/platform_error.hpp"

namespace bridle::platform {

/// What to start: a program, its arguments (without the program itself) and the
/// variables to set on top of the inherited environment. A variable given here
/// replaces an inherited one of the same name; nothing is removed.
struct Command {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;
  /// How long the child may run; past it, the child and everything it
  /// started are killed. None: no limit.
  std::optional<std::chrono::milliseconds> time_limit = std::nullopt;
  /// Where the child starts; empty: where this process is. `run_process`
  /// honours it; `run_in_place_of_this_process` does not.
  std::filesystem::path working_directory = {};
};

/// A finished child: its exit code (-1 when it ended without one, for example
/// killed by a signal) and the bytes it wrote on its two output streams.
struct ProcessOutput {
  int exit_code = -1;
  std::string standard_output;
  std::string standard_error;
  /// The child was killed at its time limit; the streams hold what it had
  /// written until then.
  bool timed_out = false;
};

/// How long the output pipes are still read once the child has exited. A
/// process the child left behind may hold them open for much longer.
inline constexpr std::chrono::milliseconds kOutputGrace{500};

/// Starts the command directly (never through a shell) with its three standard
/// streams on pipes and no other inherited descriptor or handle, closes its
/// standard input without writing, reads both output pipes concurrently to
/// their end (or until `kOutputGrace` after the child's exit), and waits for
/// it. The child runs in a process group (a job object on Windows) of its own:
/// when this returns, everything the child started and left running has been
/// killed. Fails when the child cannot be started (also once the process has
/// ended its work in flight) or its output cannot be read; any exit code is a
/// success here.
std::expected<ProcessOutput, PlatformError> run_process(const Command& command);

/// Replaces the calling process with the command, which inherits the standard
/// streams and the environment plus the command's variables. Returns only when
/// that fails, with the error, or, where the system cannot replace a process,
/// with the exit code of the command, which it has run to its end.
std::expected<int, PlatformError> run_in_place_of_this_process(const Command& command);

/// Whether `run_in_place_of_this_process` truly replaces the process (POSIX
/// exec), rather than running the command as a child (Windows).
bool replaces_process_in_place();

/// A path as a command's arguments and variables hold it: its bytes as they
/// stand on POSIX, UTF-8 on Windows. Unlike text for people, nothing in it is
/// replaced, so the child gets the very path.
std::string path_argument(const std::filesystem::path& path);

/// The process's arguments as UTF-8, the program first. On Windows they are
/// read as UTF-16 from the system, whatever code page `argv` was made in.
std::vector<std::string> process_arguments(int argc, char** argv);

/// The path of the running executable.
std::expected<std::filesystem::path, PlatformError> current_executable();

/// The id of the calling process.
unsigned long current_process_id();

/// Whether a process with this id is alive.
bool process_is_alive(unsigned long pid);

}  // namespace bridle::platform
