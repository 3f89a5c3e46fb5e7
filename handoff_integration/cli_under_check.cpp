// The one place that knows which CLI this build checks.
#include "cli_under_check.hpp"

#include "handoff_integration/fixtures.hpp"

namespace handoff_integration {

std::filesystem::path cli_under_check_path() { return kCliUnderCheckPath; }

}  // namespace handoff_integration
