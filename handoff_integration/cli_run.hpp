#pragma once

#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>

#include "bridle/platform/process.hpp"

namespace handoff_integration {

/// One run of the CLI under check: the program fixed at build time, the
/// sandbox's variables, then the case's variables and arguments.
class CliCommand {
 public:
  explicit CliCommand(const std::filesystem::path& sandbox_home);

  CliCommand& arg(std::string argument);
  /// Sets a variable to "1" for the CLI only, never for this process.
  CliCommand& flag_variable(std::string name);

  const bridle::platform::Command& command() const { return command_; }

 private:
  bridle::platform::Command command_;
};

/// What a finished run gave, as raw bytes.
struct RawRun {
  int exit_code = -1;
  std::string stdout_bytes;
  std::string stderr_bytes;
};

/// The variable that sets how many seconds a CLI run may take (default 120).
inline constexpr const char* kCliTimeLimitVariable = "HANDOFF_CLI_TIMEOUT";

/// Runs the command to its end; a run that cannot be started or collected
/// aborts the case with "context: error" at the caller's position, and so does
/// a run past its time limit, which is killed with everything it started.
RawRun run_cli(const CliCommand& command, std::string_view context,
               std::source_location where = std::source_location::current());

}  // namespace handoff_integration
