#pragma once

// Internal to the Windows sources: UTF-8 inside, UTF-16 only at the Win32 call.

#include <string>
#include <string_view>

namespace bridle::platform::win32 {

/// UTF-8 to UTF-16; invalid input becomes U+FFFD.
std::wstring widen(std::string_view text);
/// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view text);

}  // namespace bridle::platform::win32
