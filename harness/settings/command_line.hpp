#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <variant>

#include "bridle/harness/settings/settings.hpp"
#include "bridle/harness/settings/variables.hpp"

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
/// environment's variables into the settings, asks for the help, rejects the
/// command line, or meets a bad environment value. A variable that is not
/// UTF-8 text, and a value of a test runner's variable not of its form, is a
/// rejection naming it. Prints nothing and never ends the process.
ParseOutcome parse_command_line(std::span<const std::string> arguments,
                                const HarnessEnvironment& environment);
/// The same with the process's environment.
ParseOutcome parse_command_line(std::span<const std::string> arguments);

/// The full help text for the program path as the first argument holds it.
std::string help_message(std::string_view program);

/// A worker-count variable that is not text, or not a positive integer.
using WorkerCountError = std::variant<CommandLineError, HarnessAbort>;

/// The cases at once the user asked for: --test-threads, else the
/// worker-count variable; none where neither says. With
/// `empty_variable_unset`, an empty variable says nothing (as an adopted
/// serial suite has always read it) rather than being a bad value.
std::expected<std::optional<std::size_t>, WorkerCountError> asked_test_threads(
    const Settings& settings, const HarnessEnvironment& environment,
    bool empty_variable_unset = false);

/// The effective worker count when a run starts: --test-threads, else the
/// worker-count variable, else the available logical processors, else 1.
std::expected<std::size_t, WorkerCountError> resolve_worker_count(
    const Settings& settings, const HarnessEnvironment& environment);
/// The same with the process's environment.
std::expected<std::size_t, WorkerCountError> resolve_worker_count(const Settings& settings);

}  // namespace bridle
