#include <stdlib.h>

#include <string>

#include "platform/temp_dir.hpp"

namespace platform {

std::expected<TempDir, PlatformError> TempDir::create() {
  std::error_code failure;
  auto base = std::filesystem::temp_directory_path(failure);
  if (failure) return std::unexpected(PlatformError{"temp_directory_path", failure});
  // mkdtemp picks a fresh name and creates the directory with mode 0700.
  std::string pattern = (base / "handoff-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(last_error("mkdtemp"));
  return TempDir(std::filesystem::path(pattern));
}

}  // namespace platform
