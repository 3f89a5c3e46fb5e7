/*
 * Wraps Win32 error codes in a category of their own, which supplies their text and maps some of
 * them to portable conditions, so that callers can compare with std::errc.
 */
#include <windows.h>

#include "bridle/platform/platform_error.hpp"
#include "bridle/platform/utf16_win32.hpp"

namespace bridle::platform {
namespace {

/// Win32 error codes with the system's own texts, in UTF-8.
class Win32Category final : public std::error_category {
 public:
  const char* name() const noexcept override { return "win32"; }

  std::string message(int code) const override {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, so LocalFree must release it. IGNORE_INSERTS leaves placeholders such as %1 alone,
    // since no arguments are passed.
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) return "error " + std::to_string(code);
    std::string message = win32::narrow({text, length});
    LocalFree(text);
    return message;
  }

  std::error_condition default_error_condition(int code) const noexcept override {
    switch (code) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
        return std::errc::no_such_file_or_directory;
      case ERROR_ACCESS_DENIED:
        return std::errc::permission_denied;
      case ERROR_NOT_ENOUGH_MEMORY:
      case ERROR_OUTOFMEMORY:
        return std::errc::not_enough_memory;
      case ERROR_DISK_FULL:
      case ERROR_HANDLE_DISK_FULL:
        return std::errc::no_space_on_device;
      case ERROR_BROKEN_PIPE:
      case ERROR_NO_DATA:
        return std::errc::broken_pipe;
      default:
        // An unlisted code stays in this category and so equals no std::errc value.
        return {code, *this};
    }
  }
};

const std::error_category& win32_category() {
  // Error codes keep a pointer to their category and categories compare by address, so one
  // instance must serve them all.
  static const Win32Category category;
  return category;
}

}  // namespace

PlatformError last_error(std::string call) {
  return make_error(std::move(call), static_cast<int>(GetLastError()));
}

PlatformError make_error(std::string call, int system_code) {
  return {std::move(call), std::error_code(system_code, win32_category())};
}

}  // namespace bridle::platform
