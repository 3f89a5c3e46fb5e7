#include "handoff_integration/cli_choice.hpp"

#include <system_error>

#include "bridle/platform/environment.hpp"
#include "handoff_integration/fixtures.hpp"

namespace handoff_integration {
namespace fs = std::filesystem;

std::expected<fs::path, std::string> chosen_cli(const fs::path& built_in) {
  auto value = bridle::platform::environment_variable(kCliVariable);
  // Windows cannot hold an empty variable: empty counts as unset everywhere.
  if (!value || value->empty()) return built_in;
  // The variable's text is UTF-8 on Windows and the path's own bytes
  // elsewhere; a UTF-8 path keeps both as they are.
  const fs::path cli(std::u8string(value->begin(), value->end()));
  const std::string named = std::string(kCliVariable) + " names `" + path_text(cli) + "`";
  if (!cli.is_absolute()) {
    return std::unexpected(std::string(kCliVariable) + " is `" + path_text(cli) +
                           "`, should be an absolute path to the CLI's zem.exe");
  }
  if (cli.filename() != "zem.exe") {
    return std::unexpected(named + ", should name the CLI's zem.exe");
  }
  std::error_code failure;
  if (!fs::is_regular_file(cli, failure)) {
    return std::unexpected(named + ", which is not an existing file");
  }
  return cli;
}

}  // namespace handoff_integration
