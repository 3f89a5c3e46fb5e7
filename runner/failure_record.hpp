#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bridle::runner {

/// Where the record of a run's failed cases is kept, from what the run
/// knows of its place.
struct RecordPlace {
  /// A CTest tree's run: its build directory, absolute.
  std::optional<std::filesystem::path> build_directory;
  /// A run of programs: their absolute paths, in any order.
  std::vector<std::string> programs;
  /// The variables a cache directory is found by; empty when unset.
  std::string xdg_cache_home;
  /// HOME, or where there is none (Windows) USERPROFILE.
  std::string home;
};

/// The record's file: `.bridle/failed-cases` in a CTest tree's build
/// directory; for programs, `bridle/failed-HASH` under the user's cache
/// directory (`XDG_CACHE_HOME` when it is an absolute path, else
/// `HOME/.cache`), HASH 16 hexadecimal digits of the programs' paths, sorted,
/// so that the same programs in any order share one record. None when there
/// is no cache directory.
std::optional<std::filesystem::path> record_path(const RecordPlace& place);

/// What the record says it is the record of: the build directory, or the
/// sorted program paths.
std::vector<std::string> record_subject(const RecordPlace& place);

/// The record's text: a first line naming its form, a line per subject
/// ("of PATH"), then a line per failed case ("failed NAME"), each with `\`
/// written `\\` and line ends written `\n` and `\r`.
std::string record_text(const std::vector<std::string>& subject,
                        const std::vector<std::string>& failed);

/// The failed cases a record's text holds when it is a whole record of the
/// same subject; none otherwise (a record of other programs, in another
/// form, or cut short).
std::optional<std::vector<std::string>> read_record(std::string_view text,
                                                    const std::vector<std::string>& subject);

/// Writes the record whole or not at all: into a file beside it, then
/// renamed over it, so that a reader never meets half of one. The directory
/// is made when missing.
std::expected<void, std::string> save_record(const std::filesystem::path& path,
                                             std::string_view text);

}  // namespace bridle::runner
