#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/fd_posix.hpp"
#include "platform/file.hpp"
#include "platform/in_flight.hpp"

namespace platform {

std::expected<OutputFile, PlatformError> OutputFile::create(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(last_error("open"));
  return OutputFile(fd);
}

OutputFile::OutputFile(OutputFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

OutputFile::~OutputFile() { close(); }

void OutputFile::close() noexcept {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

std::expected<void, PlatformError> OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error("write"));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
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
  int destination =
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, status.st_mode & 07777);
  if (destination < 0) return std::unexpected(last_error("open " + to.string()));
  OutputFile output(destination);
  for (;;) {
    ssize_t got = ::read(source.get(), chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(last_error("read"));
    if (got == 0) return {};
    if (auto written = output.write({chunk.data(), static_cast<std::size_t>(got)}); !written) {
      return written;
    }
  }
}

}  // namespace platform
