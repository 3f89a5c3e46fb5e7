#include "handoff_integration/cli_run.hpp"

#include "handoff_integration/fixtures.hpp"
#include "harness/check.hpp"
#include "harness/utf8.hpp"

namespace handoff_integration {

CliCommand::CliCommand(const std::filesystem::path& sandbox_home) {
  command_.program = cli_under_check_path();
  const std::string home = path_text(sandbox_home);
  command_.environment = {
      {"HOME", home},
      {"USERPROFILE", home},
      {"PEXA_HOME", path_text(sandbox_home / ".pexa")},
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
  auto output = harness::expect_ok(platform::run_process(command.command()), context, where);
  return {output.exit_code, std::move(output.standard_output), std::move(output.standard_error)};
}

std::string decode(const std::string& bytes) { return harness::decode_utf8_lossy(bytes); }

}  // namespace handoff_integration
