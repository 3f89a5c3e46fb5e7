#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace handoff_integration {

/// The variable that names the CLI under check at run time, in place of the
/// one fixed when the program was built.
inline constexpr const char* kCliVariable = "HANDOFF_CLI";

/// The CLI the run checks: the one HANDOFF_CLI names when it is set, else
/// `built_in`. The variable must name an existing file by an absolute path,
/// and that file must be called zem.exe (the name of the CLI on every
/// platform); anything else is an error text naming the variable.
std::expected<std::filesystem::path, std::string> chosen_cli(const std::filesystem::path& built_in);

}  // namespace handoff_integration
