#include <stdlib.h>

#include "bridle/platform/environment.hpp"
#include "bridle/platform/utf16_win32.hpp"

namespace bridle::platform {

// The C runtime's narrow environment is in the ANSI code page.
std::optional<std::string> environment_variable(const std::string& name) {
  const wchar_t* value = _wgetenv(win32::widen(name).c_str());
  if (value == nullptr) return std::nullopt;
  return win32::narrow(value);
}

void set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
  _putenv_s(name.c_str(), value ? value->c_str() : "");
}

char path_list_separator() { return ';'; }

std::string_view executable_suffix() { return ".exe"; }

bool environment_holds_empty_values() { return false; }

}  // namespace bridle::platform
