#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "bridle/platform/in_flight.hpp"
#include "bridle/platform/temp_dir.hpp"
#include "bridle/platform/temp_file.hpp"

namespace bridle::platform {

// Both are registered as work in flight, as temporary directories are: an
// interrupt's clean-up removes them.
std::expected<TempFile, PlatformError> TempFile::create() {
  std::string pattern = (temporary_base().folder / "bridle-XXXXXX").native();
  in_flight::StartLock lock;
  if (lock.closed()) return std::unexpected(make_error("mkstemp", ECANCELED));
  // mkstemp picks a fresh name and creates the file with mode 0600.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_error("mkstemp"));
  ::close(fd);
  std::filesystem::path path(pattern);
  lock.add_directory(path);
  return TempFile(std::move(path));
}

std::expected<TempFile, PlatformError> TempFile::create_at(const std::filesystem::path& path) {
  in_flight::StartLock lock;
  if (lock.closed()) return std::unexpected(make_error("open", ECANCELED));
  // Never an existing file, nor through a link someone put in its place.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(last_error("open"));
  ::close(fd);
  lock.add_directory(path);
  return TempFile(path);
}

}  // namespace bridle::platform
