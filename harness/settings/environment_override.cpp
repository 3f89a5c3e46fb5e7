/*
 * Saves a variable's state, changes it and restores it on destruction, so nested overrides must
 * end in reverse order.
 */
#include "bridle/harness/settings/environment_override.hpp"

#include <cstdlib>

#include "bridle/platform/environment.hpp"

namespace bridle::testing {

EnvironmentOverride::EnvironmentOverride(std::string name, std::optional<std::string> value)
    : name_(std::move(name)) {
  // Copied before the change, which may invalidate getenv's pointer.
  if (const char* old = std::getenv(name_.c_str())) previous_ = old;
  platform::set_environment_variable(name_, value);
}

EnvironmentOverride::~EnvironmentOverride() {
  platform::set_environment_variable(name_, previous_);
}

}  // namespace bridle::testing
