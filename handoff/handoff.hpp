#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace handoff {

/// The plugin id under which the host's manifest lists the CLI.
inline constexpr std::string_view kPluginId = "pexa@dorlin";

/// The manifest's path below a home directory.
std::filesystem::path manifest_path(const std::filesystem::path& home);

/// The "installPath" of the first "pexa@dorlin" entry of a parsed plugin
/// manifest, referring into the manifest value; absent for every shape the
/// lookup cannot follow. Never touches the file system.
std::optional<std::string_view> extract_install_path(const nlohmann::json& manifest);

/// Whether two paths name the same file: equal paths are, at once; otherwise
/// both are resolved to their canonical form, and any failure means no.
bool is_same_file(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace handoff
