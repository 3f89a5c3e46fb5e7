#pragma once

#include <string>
#include <system_error>

namespace bridle::platform {

/// A failed operating-system call: the call's name and the error it gave.
struct PlatformError {
  std::string call;
  std::error_code code;

  /// "call: system text", the text without a trailing period.
  std::string message() const;
  /// True when the system refused because a resource is exhausted for now.
  bool would_block() const;
};

/// The error of the last failed system call (errno, or GetLastError on Windows).
PlatformError last_error(std::string call);
/// An error from a code of the same kind as `last_error` reads.
PlatformError make_error(std::string call, int system_code);
/// An error from an errno value, on every platform (the C library's codes).
PlatformError make_errno_error(std::string call, int errno_value);

/// A diagnostic form of an error: its code, its kind and its message.
std::string describe(const std::error_code& code);

}  // namespace bridle::platform
