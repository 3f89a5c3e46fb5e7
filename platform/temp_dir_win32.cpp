#include <windows.h>

#include <random>

#include "platform/temp_dir.hpp"

namespace platform {

std::expected<TempDir, PlatformError> TempDir::create() {
  std::error_code failure;
  auto base = std::filesystem::temp_directory_path(failure);
  if (failure) return std::unexpected(PlatformError{"temp_directory_path", failure});
  // The directory inherits the user's own access rights from the temporary
  // directory of the profile. A name already taken is simply drawn again.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t name[32];
    swprintf(name, 32, L"handoff-%08x%08x", random(), random());
    std::filesystem::path path = base / name;
    if (CreateDirectoryW(path.c_str(), nullptr)) return TempDir(path);
    if (GetLastError() != ERROR_ALREADY_EXISTS)
      return std::unexpected(last_error("CreateDirectoryW"));
  }
  return std::unexpected(make_error("CreateDirectoryW", ERROR_ALREADY_EXISTS));
}

}  // namespace platform
