#pragma once

#include <expected>
#include <filesystem>

#include "bridle/platform/platform_error.hpp"
#include "bridle/platform/temp_dir.hpp"

namespace bridle::platform {

/// A new empty file in the system's temporary directory (see
/// `temporary_base`), private to the user. A file costs less to make and
/// remove than a directory: on a disk that discards freed blocks, removing
/// a directory waits for its block's discard, a file never written to disk
/// has none.
class TempFile : public TemporaryPath {
 public:
  /// A file with a fresh, unique name. Fails once the process has ended its
  /// work in flight.
  static std::expected<TempFile, PlatformError> create();
  /// A file at `path`, which must not exist yet: a name made from a unique
  /// one (a file beside it) is as unique, while nothing else takes it.
  static std::expected<TempFile, PlatformError> create_at(const std::filesystem::path& path);

 private:
  explicit TempFile(std::filesystem::path path) : TemporaryPath(std::move(path)) {}
};

}  // namespace bridle::platform
