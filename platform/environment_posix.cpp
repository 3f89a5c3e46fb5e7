#include <stdlib.h>

#include "bridle/platform/environment.hpp"

namespace bridle::platform {

std::optional<std::string> environment_variable(const std::string& name) {
  const char* value = ::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return value;
}

void set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

char path_list_separator() { return ':'; }

std::string_view executable_suffix() { return ""; }

bool environment_holds_empty_values() { return true; }

}  // namespace bridle::platform
