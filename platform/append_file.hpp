#pragma once

#include <expected>
#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "bridle/platform/platform_error.hpp"

namespace bridle::platform {

/// A file that records are appended to, each with one system call, so that
/// records written at once by several threads, or from a signal handler,
/// never mix.
class AppendFile {
 public:
  /// Opens the file for appending, creating it when missing.
  static std::expected<AppendFile, PlatformError> open(const std::filesystem::path& path);

  AppendFile(AppendFile&& other) noexcept;
  AppendFile& operator=(AppendFile&& other) noexcept;
  ~AppendFile();

  /// Appends the pieces as one record. Safe in a signal handler; a failure is
  /// lost, as there is nobody to tell.
  void append(std::initializer_list<std::string_view> pieces) const noexcept;

 private:
  explicit AppendFile(long long handle) : handle_(handle) {}
  long long handle_ = -1;
};

}  // namespace bridle::platform
