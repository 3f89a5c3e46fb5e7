#include <windows.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "bridle/platform/append_file.hpp"

namespace bridle::platform {

std::expected<AppendFile, PlatformError> AppendFile::open(const std::filesystem::path& path) {
  HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(last_error("CreateFileW"));
  return AppendFile(reinterpret_cast<long long>(file));
}

AppendFile::AppendFile(AppendFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  std::swap(handle_, other.handle_);
  return *this;
}

AppendFile::~AppendFile() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

namespace {

// The record is put together outside the stack: a thread whose stack has
// overflowed has only a page or so left for its last words.
char record[4096];
std::atomic_flag record_taken = ATOMIC_FLAG_INIT;

}  // namespace

// One WriteFile per record: FILE_APPEND_DATA makes each land whole at the end.
void AppendFile::append(std::initializer_list<std::string_view> pieces) const noexcept {
  while (record_taken.test_and_set(std::memory_order_acquire)) SwitchToThread();
  std::size_t used = 0;
  for (std::string_view piece : pieces) {
    std::size_t take = std::min(piece.size(), sizeof record - used);
    for (std::size_t i = 0; i < take; ++i) record[used + i] = piece[i];
    used += take;
  }
  DWORD written = 0;
  (void)::WriteFile(reinterpret_cast<HANDLE>(handle_), record, static_cast<DWORD>(used), &written,
                    nullptr);
  record_taken.clear(std::memory_order_release);
}

}  // namespace bridle::platform
