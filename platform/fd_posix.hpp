#pragma once

#include <unistd.h>

#include <expected>
#include <string_view>

#include "bridle/platform/owned_handle.hpp"
#include "bridle/platform/platform_error.hpp"

namespace bridle::platform {

struct FdTraits {
  using Native = int;
  static constexpr int invalid = -1;
  static bool is_valid(int fd) { return fd >= 0; }
  static void close(int fd) { ::close(fd); }
};

/// A file descriptor that closes itself.
using Fd = OwnedHandle<FdTraits>;

/// Writes every byte to the descriptor, unbuffered, resuming after
/// interruptions and partial writes.
std::expected<void, PlatformError> write_every_byte(int fd, std::string_view bytes);

}  // namespace bridle::platform
