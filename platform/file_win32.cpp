#include <windows.h>

#include <utility>

#include "platform/file.hpp"

namespace platform {
namespace {

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

std::expected<OutputFile, PlatformError> OutputFile::create(const std::filesystem::path& path) {
  // Without security attributes the handle is not inherited by children.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(last_error("CreateFileW"));
  return OutputFile(reinterpret_cast<std::intptr_t>(file));
}

OutputFile::OutputFile(OutputFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

OutputFile::~OutputFile() { close(); }

void OutputFile::close() noexcept {
  if (handle_ != -1) CloseHandle(as_handle(handle_));
  handle_ = -1;
}

std::expected<void, PlatformError> OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(as_handle(handle_), bytes.data(), chunk, &written, nullptr)) {
      return std::unexpected(last_error("WriteFile"));
    }
    bytes.remove_prefix(written);
  }
  return {};
}

std::expected<void, PlatformError> copy_file(const std::filesystem::path& from,
                                             const std::filesystem::path& to) {
  // CopyFileW replaces the destination itself; the C++ library's overwrite
  // check sees every pair of files as the same file here.
  if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) return std::unexpected(last_error("CopyFileW"));
  return {};
}

}  // namespace platform
