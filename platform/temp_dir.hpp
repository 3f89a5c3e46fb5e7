#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "bridle/platform/platform_error.hpp"

namespace bridle::platform {

/// A new directory with a unique name in the system's temporary directory,
/// private to the user. Releasing the handle removes it with everything below
/// it; errors during removal are ignored.
class TempDir {
 public:
  /// Fails once the process has ended its work in flight.
  static std::expected<TempDir, PlatformError> create();

  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit TempDir(std::filesystem::path path) : path_(std::move(path)) {}
  void remove() noexcept;

  std::filesystem::path path_;
};

/// Where temporary directories go, and the environment variable that says
/// so (TEST_TMPDIR, TMPDIR), if one does.
struct TemporaryBase {
  std::optional<std::string> variable;
  std::filesystem::path folder;
};
TemporaryBase temporary_base();

/// Removes a file or a directory with everything below it, as far as it can,
/// ignoring errors. It never follows a symbolic link out of the tree, gives
/// back the owner's rights to what a child process locked, and holds only a
/// few descriptors however deep the tree is.
void remove_tree(const std::filesystem::path& path) noexcept;

}  // namespace bridle::platform
