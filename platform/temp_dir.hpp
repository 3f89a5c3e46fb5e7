#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "bridle/platform/platform_error.hpp"

namespace bridle::platform {

/// A path in the temporary folder that a handle owns: releasing the handle
/// removes what is there, with everything below it; errors during removal
/// are ignored.
class TemporaryPath {
 public:
  TemporaryPath(TemporaryPath&& other) noexcept;
  TemporaryPath& operator=(TemporaryPath&& other) noexcept;
  TemporaryPath(const TemporaryPath&) = delete;
  TemporaryPath& operator=(const TemporaryPath&) = delete;
  ~TemporaryPath();

  const std::filesystem::path& path() const { return path_; }

 protected:
  explicit TemporaryPath(std::filesystem::path path) : path_(std::move(path)) {}

 private:
  void remove() noexcept;

  std::filesystem::path path_;
};

/// A new directory with a unique name in the system's temporary directory,
/// private to the user.
class TempDir : public TemporaryPath {
 public:
  /// Fails once the process has ended its work in flight.
  static std::expected<TempDir, PlatformError> create();
  /// A directory at `path`, which must not exist yet: a name made from a
  /// unique one (a temporary file beside it) is as unique.
  static std::expected<TempDir, PlatformError> create_at(const std::filesystem::path& path);

 private:
  explicit TempDir(std::filesystem::path path) : TemporaryPath(std::move(path)) {}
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
