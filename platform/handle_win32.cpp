/*
 * Loops over WriteFile, dropping what was written from the front of the view.
 */
#include "bridle/platform/handle_win32.hpp"

#include <algorithm>

namespace bridle::platform {

std::expected<void, PlatformError> write_every_byte(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // WriteFile counts in a 32-bit DWORD, so 5 GiB takes at least five calls.
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
      return std::unexpected(last_error("WriteFile"));
    }
    bytes.remove_prefix(written);
  }
  return {};
}

}  // namespace bridle::platform
