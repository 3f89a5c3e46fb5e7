/*
 * Keeps one descriptor opened with O_APPEND and hands each record to the kernel as a single
 * gathered write, so the pieces need no joining in memory first.
 */
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "bridle/platform/append_file.hpp"

namespace bridle::platform {

std::expected<AppendFile, PlatformError> AppendFile::open(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(last_error("open " + path.string()));
  return AppendFile(fd);
}

// The source is left with -1, which the destructor skips, so the descriptor has one owner.
AppendFile::AppendFile(AppendFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

// The descriptor held before passes to `other`, whose destructor closes it.
AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  std::swap(handle_, other.handle_);
  return *this;
}

AppendFile::~AppendFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

// An appending write of a regular file is one step: no other append lands
// inside it.
void AppendFile::append(std::initializer_list<std::string_view> pieces) const noexcept {
  // A fixed array avoids allocation, which a signal handler must not do; pieces after the eighth
  // are dropped.
  constexpr std::size_t kMostPieces = 8;
  iovec vectors[kMostPieces];
  int count = 0;
  for (std::string_view piece : pieces) {
    if (count == static_cast<int>(kMostPieces)) break;
    vectors[count++] = {const_cast<char*>(piece.data()), piece.size()};
  }
  (void)::writev(static_cast<int>(handle_), vectors, count);
}

}  // namespace bridle::platform
