#pragma once

#include <cstddef>
#include <expected>
#include <source_location>
#include <span>
#include <string>
#include <variant>

#include "bridle/harness/settings/settings.hpp"

namespace bridle {

/// The help was asked for: its text is all there is to print.
struct HelpRequested {
  std::string text;
};

/// A rejected command line: the message, without the "error: " prefix.
struct CommandLineError {
  std::string message;
};

/// A bad environment value: a harness-level abort, which the entry reports
/// (with the place in the harness that found it) before it ends the process.
struct HarnessAbort {
  std::string message;
  std::source_location where = std::source_location::current();
};

using ParseOutcome = std::variant<Settings, HelpRequested, CommandLineError, HarnessAbort>;

/// Turns the process's arguments (the program's path first) and the
/// environment variables read while parsing into the settings, asks for the
/// help, rejects the command line, or meets a bad environment value. Prints
/// nothing and never ends the process.
ParseOutcome parse_command_line(std::span<const std::string> arguments);

/// The full help text for the program path as the first argument holds it.
std::string help_message(std::string_view program);

inline constexpr const char* kDevBuildVariable = "HARNESS_DEV_BUILD";
inline constexpr const char* kNoCaptureVariable = "HARNESS_NOCAPTURE";
inline constexpr const char* kShuffleVariable = "HARNESS_SHUFFLE";
inline constexpr const char* kShuffleSeedVariable = "HARNESS_SHUFFLE_SEED";
inline constexpr const char* kTestThreadsVariable = "HARNESS_TEST_THREADS";

/// The effective worker count when a run starts: --test-threads, else the
/// worker-count variable, else the available logical processors, else 1.
std::expected<std::size_t, HarnessAbort> resolve_worker_count(const Settings& settings);

}  // namespace bridle
