/*
 * POSIX side of the output file and of the file copy. Opens use O_CLOEXEC, so a child's exec drops
 * the descriptors, and both paths write through the same write_every_byte. Errors carry the name
 * of the call that failed.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "bridle/platform/fd_posix.hpp"
#include "bridle/platform/file.hpp"
#include "bridle/platform/in_flight.hpp"

namespace bridle::platform {

std::expected<OutputFile, PlatformError> OutputFile::create(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(last_error("open"));
  return OutputFile(fd);
}

void OutputFile::close_native(std::intptr_t handle) noexcept {
  Fd closed(static_cast<int>(handle));
}

std::expected<void, PlatformError> OutputFile::write(std::string_view bytes) {
  return write_every_byte(static_cast<int>(handle_), bytes);
}

std::expected<void, PlatformError> copy_file(const std::filesystem::path& from,
                                             const std::filesystem::path& to) {
  Fd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.valid()) return std::unexpected(last_error("open " + from.string()));
  struct stat status;
  if (::fstat(source.get(), &status) != 0) return std::unexpected(last_error("fstat"));
  // On the heap: a worker thread's stack may be small.
  std::vector<char> chunk(64 * 1024);

  // No child may start while the copy is open for writing (see StartLock).
  in_flight::StartLock lock;
  ::unlink(to.c_str());
  // open applies the mode only to a file it creates, hence the unlink first; a program still
  // running from the old file also keeps its own inode. Declared after the lock, the destination
  // is destroyed before the lock is released, on the error returns too.
  Fd destination(
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, status.st_mode & 07777));
  if (!destination.valid()) return std::unexpected(last_error("open " + to.string()));
  for (;;) {
    ssize_t got = ::read(source.get(), chunk.data(), chunk.size());
    // A signal that lands before any byte is read is no failure; the read is repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(last_error("read"));
    if (got == 0) return {};
    auto written =
        write_every_byte(destination.get(), {chunk.data(), static_cast<std::size_t>(got)});
    if (!written) return written;
  }
}

}  // namespace bridle::platform
