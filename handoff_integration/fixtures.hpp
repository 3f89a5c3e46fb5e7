#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "bridle/platform/temp_dir.hpp"

namespace handoff_integration {

// Every fixture aborts the case on failure, at the position of its caller.

/// The failure text of a step that returned an error and carries no context
/// message: this text, then the error's description.
inline constexpr std::string_view kUnexpectedError = "unexpected error: ";

/// The failure text of asking a path for a parent or file name it lacks.
inline constexpr std::string_view kMissingValue = "missing value: the path has no such part";

/// The CLI under check's executable: fixed when the program is built, or
/// named at run time by HANDOFF_CLI.
std::filesystem::path cli_under_check_path();

/// Whether HANDOFF_CLI, when set, names a CLI the program can check; the
/// error text says what is wrong with it.
std::expected<void, std::string> check_cli_choice();

/// A path as UTF-8 text; what cannot be represented becomes U+FFFD.
std::string path_text(const std::filesystem::path& path);

/// A new temporary directory laid out as a sandbox home: `.zozadi/plugins`
/// (holding the manifest text when one is given), the host's settings and an
/// empty agent-id registry. Aborts the case on failure.
bridle::platform::TempDir make_sandbox_home(
    std::optional<std::string_view> manifest_text,
    std::source_location where = std::source_location::current());

/// The manifest text whose "pexa@dorlin" entry names `install_dir`.
std::string manifest_with_install_path(const std::filesystem::path& install_dir);

/// The host's settings text naming the CLI at `cli_path`.
std::string settings_text(std::string_view cli_path);

/// Copies the CLI's executable into `destination`; returns the copy's path.
std::filesystem::path copy_cli_binary(const std::filesystem::path& destination,
                                      std::source_location where = std::source_location::current());

/// Writes a listener record for `id`, naming this process, with an empty
/// inbox; returns the listener directory.
std::filesystem::path write_listener_record(
    const std::filesystem::path& home, std::string_view id,
    std::source_location where = std::source_location::current());

/// A new temporary directory; aborts the case on failure.
bridle::platform::TempDir make_temp_dir(
    std::source_location where = std::source_location::current());

/// Writes a whole file, creating or truncating it; aborts the case on failure.
void write_file(const std::filesystem::path& path, std::string_view text,
                std::source_location where = std::source_location::current());

/// Creates a directory with every missing parent; aborts the case on failure.
void make_directories(const std::filesystem::path& path,
                      std::source_location where = std::source_location::current());

}  // namespace handoff_integration
