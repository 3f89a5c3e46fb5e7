#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "platform/file.hpp"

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
  int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return std::unexpected(last_error("open " + from.string()));
  struct stat status;
  if (::fstat(source, &status) != 0) {
    auto failure = last_error("fstat");
    ::close(source);
    return std::unexpected(failure);
  }
  ::unlink(to.c_str());
  int destination =
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, status.st_mode & 07777);
  if (destination < 0) {
    auto failure = last_error("open " + to.string());
    ::close(source);
    return std::unexpected(failure);
  }
  OutputFile output(destination);
  char chunk[65536];
  for (;;) {
    ssize_t got = ::read(source, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      auto failure = got < 0 ? std::optional(last_error("read")) : std::nullopt;
      ::close(source);
      if (failure) return std::unexpected(*failure);
      return {};
    }
    if (auto written = output.write({chunk, static_cast<std::size_t>(got)}); !written) {
      ::close(source);
      return written;
    }
  }
}

}  // namespace platform
