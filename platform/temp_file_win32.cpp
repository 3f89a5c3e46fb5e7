#include <windows.h>

#include <cwchar>
#include <random>

#include "bridle/platform/in_flight.hpp"
#include "bridle/platform/temp_dir.hpp"
#include "bridle/platform/temp_file.hpp"

namespace bridle::platform {
namespace {

/// Creates the file, failing where anything has the name.
bool create_new(const std::filesystem::path& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace

std::expected<TempFile, PlatformError> TempFile::create() {
  const std::filesystem::path base = temporary_base().folder;
  in_flight::StartLock lock;
  if (lock.closed()) return std::unexpected(make_error("CreateFileW", ERROR_OPERATION_ABORTED));
  // A name already taken is simply drawn again.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t name[32];
    swprintf(name, 32, L"bridle-%08x%08x", random(), random());
    std::filesystem::path path = base / name;
    if (create_new(path)) {
      lock.add_directory(path);
      return TempFile(path);
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return std::unexpected(last_error("CreateFileW"));
  }
  return std::unexpected(make_error("CreateFileW", ERROR_FILE_EXISTS));
}

std::expected<TempFile, PlatformError> TempFile::create_at(const std::filesystem::path& path) {
  in_flight::StartLock lock;
  if (lock.closed()) return std::unexpected(make_error("CreateFileW", ERROR_OPERATION_ABORTED));
  if (!create_new(path)) return std::unexpected(last_error("CreateFileW"));
  lock.add_directory(path);
  return TempFile(path);
}

}  // namespace bridle::platform
