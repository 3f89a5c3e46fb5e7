/*
 * Runs the CLI under check in a sandbox home and returns its exit code and undecoded output. A
 * CliCommand gathers arguments and variables through chained calls; run_cli then copies it, adds
 * the time limit and starts the process. A bad limit, a failed start or a timeout is reported at
 * the caller's source location.
 */
#include "handoff_integration/cli_run.hpp"

#include "bridle/harness/check.hpp"
#include "bridle/harness/settings/variable_reading.hpp"
#include "bridle/harness/text/number.hpp"
#include "bridle/harness/text/utf8.hpp"
#include "handoff_integration/fixtures.hpp"

namespace handoff_integration {
namespace {

/// Far beyond any healthy run: the slowest waits two seconds for a message.
constexpr std::chrono::seconds kDefaultTimeLimit{120};

std::chrono::seconds time_limit(std::string_view context, std::source_location where) {
  auto text = bridle::environment_text(kCliTimeLimitVariable);
  if (!text) return kDefaultTimeLimit;
  auto seconds = bridle::parse_number(*text);
  // Accepts 1 to 1,000,000: "0", "1000001" and text that is no number fail the case. The
  // dereference below relies on fail not returning.
  if (!seconds || *seconds == 0 || *seconds > 1'000'000) {
    bridle::fail(std::string(context) + ": " + kCliTimeLimitVariable + " is `" + *text +
                     "`, should be a positive number of seconds",
                 where);
  }
  return std::chrono::seconds(*seconds);
}

std::string command_line_text(const bridle::platform::Command& command) {
  // Used only in the timeout message: arguments are joined by spaces without quoting, and the
  // program path is decoded because its bytes may not be UTF-8.
  std::string text = bridle::decode_utf8_lossy(bridle::platform::path_argument(command.program));
  for (const auto& argument : command.arguments) text += " " + argument;
  return text;
}

}  // namespace

CliCommand::CliCommand(const std::filesystem::path& sandbox_home) {
  command_.program = cli_under_check_path();
  // The very bytes of the paths: a sandbox whose name is not valid text must
  // still be the one the CLI sees.
  const std::string home = bridle::platform::path_argument(sandbox_home);
  // This assignment replaces the whole list, so it has to come before flag_variable appends to it.
  command_.environment = {
      {"HOME", home},
      {"USERPROFILE", home},
      {"PEXA_HOME", bridle::platform::path_argument(sandbox_home / ".pexa")},
  };
}

CliCommand& CliCommand::arg(std::string argument) {
  command_.arguments.push_back(std::move(argument));
  return *this;
}

CliCommand& CliCommand::flag_variable(std::string name) {
  command_.environment.emplace_back(std::move(name), "1");
  return *this;
}

RawRun run_cli(const CliCommand& command, std::string_view context, std::source_location where) {
  // The limit goes on a copy, so the caller's command stays unchanged and can be run again.
  bridle::platform::Command limited = command.command();
  const auto limit = time_limit(context, where);
  limited.time_limit = limit;
  auto output = bridle::expect_ok(bridle::platform::run_process(limited), context, where);
  if (output.timed_out) {
    bridle::fail(std::string(context) + ": `" + command_line_text(limited) +
                     "` did not finish within " + std::to_string(limit.count()) +
                     " s and was killed; got stderr='" +
                     bridle::decode_utf8_lossy(output.standard_error) + "' stdout='" +
                     bridle::decode_utf8_lossy(output.standard_output) + "'",
                 where);
  }
  // A non-zero exit code is no failure here; the calling case judges it.
  return {output.exit_code, std::move(output.standard_output), std::move(output.standard_error)};
}

}  // namespace handoff_integration
