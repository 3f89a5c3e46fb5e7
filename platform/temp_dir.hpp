#pragma once

#include <expected>
#include <filesystem>

#include "platform/platform_error.hpp"

namespace platform {

/// A new directory with a unique name in the system's temporary directory,
/// private to the user. Releasing the handle removes it with everything below
/// it; errors during removal are ignored.
class TempDir {
 public:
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

}  // namespace platform
