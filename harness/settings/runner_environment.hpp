#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "bridle/harness/settings/variables.hpp"
#include "bridle/platform/file.hpp"

namespace bridle {

/// Creates or touches a shard runner's status file (TEST_SHARD_STATUS_FILE,
/// GTEST_SHARD_STATUS_FILE), telling it that the program shards. An error
/// text names the variable.
std::expected<void, std::string> touch_shard_status_files(const HarnessEnvironment& environment);

/// A path given as UTF-8 text, as the environment's values and the
/// arguments are.
std::filesystem::path path_from_text(const std::string& text);

/// The file a test runner reads the run's JUnit document from
/// (XML_OUTPUT_FILE), created empty; none when the runner names none. An
/// error text names the variable.
std::expected<std::optional<platform::OutputFile>, std::string> open_junit_file(
    const HarnessEnvironment& environment);

/// A test runner's premature-exit file (TEST_PREMATURE_EXIT_FILE): there
/// from the start of the program's work until it ends normally, so that a
/// program ended early (by a case that exits, say) leaves it for the runner
/// to see.
class PrematureExitMarker {
 public:
  /// Creates the file when the runner names one; an error text names the
  /// variable.
  static std::expected<PrematureExitMarker, std::string> place(
      const HarnessEnvironment& environment);

  PrematureExitMarker(PrematureExitMarker&& other) noexcept
      : path_(std::exchange(other.path_, std::nullopt)) {}
  PrematureExitMarker& operator=(PrematureExitMarker&&) = delete;
  /// The normal end: the file goes.
  ~PrematureExitMarker();

 private:
  explicit PrematureExitMarker(std::optional<std::filesystem::path> path)
      : path_(std::move(path)) {}

  std::optional<std::filesystem::path> path_;
};

}  // namespace bridle
