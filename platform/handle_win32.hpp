#pragma once

#include <windows.h>

#include <expected>
#include <string_view>

#include "bridle/platform/owned_handle.hpp"
#include "bridle/platform/platform_error.hpp"

namespace bridle::platform {

struct HandleTraits {
  using Native = HANDLE;
  static constexpr HANDLE invalid = nullptr;
  // Some calls give INVALID_HANDLE_VALUE for none, others null.
  static bool is_valid(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
  }
  static void close(HANDLE handle) { CloseHandle(handle); }
};

/// A Win32 handle that closes itself.
using Handle = OwnedHandle<HandleTraits>;

/// Writes every byte to the file or pipe, unbuffered, resuming after partial
/// writes.
std::expected<void, PlatformError> write_every_byte(HANDLE handle, std::string_view bytes);

}  // namespace bridle::platform
