#pragma once

#include <optional>
#include <string>
#include <string_view>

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

/// What separates the directories of `PATH`: ':' on POSIX, ';' on Windows.
char path_list_separator();

/// What ends the file name of a program: nothing on POSIX, ".exe" on Windows.
std::string_view executable_suffix();

}  // namespace bridle::platform
