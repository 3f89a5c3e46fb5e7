#pragma once

#include <optional>
#include <string>

namespace bridle::platform {

/// A variable of this process's environment, in UTF-8 on Windows too; none
/// when it is not set.
std::optional<std::string> environment_variable(const std::string& name);

/// Sets a variable of this process's environment, or removes it (nullopt).
/// Where the environment cannot hold an empty value, setting one removes the
/// variable.
void set_environment_variable(const std::string& name, const std::optional<std::string>& value);

/// Whether a variable can be set to the empty text: not with the Windows C
/// runtime, where that removes it.
bool environment_holds_empty_values();

}  // namespace bridle::platform
