/*
 * Repeats write until nothing is left: if 4 of 10 bytes are taken, the next call gets the
 * remaining 6.
 */
#include "bridle/platform/fd_posix.hpp"

#include <cerrno>

namespace bridle::platform {

std::expected<void, PlatformError> write_every_byte(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error("write"));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace bridle::platform
