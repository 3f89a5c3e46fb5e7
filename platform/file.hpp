#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>

#include "bridle/platform/platform_error.hpp"

namespace bridle::platform {

/// A file opened for writing: created, or emptied when it exists. It is not
/// inherited by child processes.
class OutputFile {
 public:
  static std::expected<OutputFile, PlatformError> create(const std::filesystem::path& path);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  /// Writes every byte, unbuffered.
  std::expected<void, PlatformError> write(std::string_view bytes);

 private:
  /// A descriptor on POSIX, a handle on Windows; -1 for none.
  explicit OutputFile(std::intptr_t handle) : handle_(handle) {}
  static void close_native(std::intptr_t handle) noexcept;

  std::intptr_t handle_ = -1;
};

/// Copies a file with its permissions, replacing the destination. Neither
/// file is ever open in a child process: a copy still open for writing in a
/// concurrently started child could not be executed ("text file busy").
std::expected<void, PlatformError> copy_file(const std::filesystem::path& from,
                                             const std::filesystem::path& to);

}  // namespace bridle::platform
