#include <windows.h>

#include <cwchar>
#include <random>

#include "bridle/platform/in_flight.hpp"
#include "bridle/platform/temp_dir.hpp"

namespace bridle::platform {
namespace {

namespace fs = std::filesystem;

/// Gives the owner write access back to everything below `path`: a read-only
/// file or folder cannot be deleted.
void make_writable(const fs::path& path) {
  std::error_code ignored;
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (fs::recursive_directory_iterator entry(path, ignored), end; !ignored && entry != end;
       entry.increment(ignored)) {
    fs::permissions(entry->path(), fs::perms::owner_all,
                    fs::perm_options::add | fs::perm_options::nofollow, ignored);
  }
}

/// Where temporary directories go: the test runner's own folder
/// (TEST_TMPDIR, which the runner cleans up), else the profile's.
std::expected<fs::path, PlatformError> base_folder() {
  if (const wchar_t* folder = _wgetenv(L"TEST_TMPDIR"); folder != nullptr && *folder != L'\0')
    return fs::path(folder);
  std::error_code failure;
  auto base = fs::temp_directory_path(failure);
  if (failure) return std::unexpected(PlatformError{"temp_directory_path", failure});
  return base;
}

}  // namespace

TemporaryBase temporary_base() {
  if (const wchar_t* folder = _wgetenv(L"TEST_TMPDIR"); folder != nullptr && *folder != L'\0')
    return {"TEST_TMPDIR", fs::path(folder)};
  std::error_code failure;
  auto base = fs::temp_directory_path(failure);
  // The profile's folder comes from TMP, then TEMP.
  for (const wchar_t* variable : {L"TMP", L"TEMP"}) {
    if (const wchar_t* value = _wgetenv(variable); value != nullptr && *value != L'\0') {
      return {std::string(variable, variable + std::wcslen(variable)), base};
    }
  }
  return {std::nullopt, base};
}

std::expected<TempDir, PlatformError> TempDir::create() {
  auto found = base_folder();
  if (!found) return std::unexpected(found.error());
  const fs::path& base = *found;
  in_flight::StartLock lock;
  if (lock.closed())
    return std::unexpected(make_error("CreateDirectoryW", ERROR_OPERATION_ABORTED));
  // The directory inherits the user's own access rights from the temporary
  // directory of the profile. A name already taken is simply drawn again.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t name[32];
    swprintf(name, 32, L"bridle-%08x%08x", random(), random());
    fs::path path = base / name;
    if (CreateDirectoryW(path.c_str(), nullptr)) {
      lock.add_directory(path);
      return TempDir(path);
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS)
      return std::unexpected(last_error("CreateDirectoryW"));
  }
  return std::unexpected(make_error("CreateDirectoryW", ERROR_ALREADY_EXISTS));
}

std::expected<TempDir, PlatformError> TempDir::create_at(const fs::path& path) {
  in_flight::StartLock lock;
  if (lock.closed())
    return std::unexpected(make_error("CreateDirectoryW", ERROR_OPERATION_ABORTED));
  if (!CreateDirectoryW(path.c_str(), nullptr))
    return std::unexpected(last_error("CreateDirectoryW"));
  lock.add_directory(path);
  return TempDir(path);
}

void remove_tree(const fs::path& path) noexcept {
  if (path.empty()) return;
  std::error_code failure;
  fs::remove_all(path, failure);
  if (!failure) return;
  make_writable(path);
  fs::remove_all(path, failure);
}

}  // namespace bridle::platform
