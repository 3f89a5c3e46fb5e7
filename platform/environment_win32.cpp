#include <stdlib.h>

#include "bridle/platform/environment.hpp"

namespace platform {

void set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
  _putenv_s(name.c_str(), value ? value->c_str() : "");
}

bool environment_holds_empty_values() { return false; }

}  // namespace platform
