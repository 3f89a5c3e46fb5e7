#include <windows.h>

#include "bridle/platform/file.hpp"
#include "bridle/platform/handle_win32.hpp"

namespace bridle::platform {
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

void OutputFile::close_native(std::intptr_t handle) noexcept { Handle closed(as_handle(handle)); }

std::expected<void, PlatformError> OutputFile::write(std::string_view bytes) {
  return write_every_byte(as_handle(handle_), bytes);
}

std::expected<void, PlatformError> copy_file(const std::filesystem::path& from,
                                             const std::filesystem::path& to) {
  // CopyFileW replaces the destination itself; the C++ library's overwrite
  // check sees every pair of files as the same file here.
  if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) return std::unexpected(last_error("CopyFileW"));
  return {};
}

}  // namespace bridle::platform
