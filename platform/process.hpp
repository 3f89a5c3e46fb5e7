#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform_error.hpp"

namespace platform {

/// What to start: a program, its arguments (without the program itself) and the
/// variables to set on top of the inherited environment. A variable given here
/// replaces an inherited one of the same name; nothing is removed.
struct Command {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;
};

/// A finished child: its exit code (-1 when it ended without one, for example
/// killed by a signal) and every byte it wrote on its two output streams.
struct ProcessOutput {
  int exit_code = -1;
  std::string standard_output;
  std::string standard_error;
};

/// Starts the command directly (never through a shell) with its three standard
/// streams on pipes, closes its standard input without writing, reads both
/// output pipes concurrently to their end, and waits for it. There is no time
/// limit. Fails only when the child cannot be started or its output cannot be
/// read; any exit code is a success here.
std::expected<ProcessOutput, PlatformError> run_process(const Command& command);

/// Replaces the calling process with the command, which inherits the standard
/// streams and the environment plus the command's variables. Returns only when
/// that fails, with the error, or, where the system cannot replace a process,
/// with the exit code of the command, which it has run to its end.
std::expected<int, PlatformError> run_in_place_of_this_process(const Command& command);

/// The process's arguments as UTF-8, the program first. On Windows they are
/// read as UTF-16 from the system, whatever code page `argv` was made in.
std::vector<std::string> process_arguments(int argc, char** argv);

/// The path of the running executable.
std::expected<std::filesystem::path, PlatformError> current_executable();

/// The id of the calling process.
unsigned long current_process_id();

/// Whether a process with this id is alive.
bool process_is_alive(unsigned long pid);

}  // namespace platform
