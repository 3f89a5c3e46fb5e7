// The one place that knows which CLI this build checks.
#include "cli_under_check.hpp"

#include "handoff_integration/cli_choice.hpp"
#include "handoff_integration/fixtures.hpp"

namespace handoff_integration {

std::filesystem::path cli_under_check_path() {
  // The program checks the choice before any case runs.
  return chosen_cli(kCliUnderCheckPath).value_or(kCliUnderCheckPath);
}

std::expected<void, std::string> check_cli_choice() {
  auto chosen = chosen_cli(kCliUnderCheckPath);
  if (!chosen) return std::unexpected(chosen.error());
  return {};
}

}  // namespace handoff_integration
