#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridle/platform/in_flight.hpp"
#include "bridle/platform/temp_dir.hpp"

namespace bridle::platform {
namespace {

struct FileId {
  dev_t device;
  ino_t inode;
  bool operator==(const FileId&) const = default;
};

std::optional<FileId> id_of(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return std::nullopt;
  return FileId{status.st_dev, status.st_ino};
}

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

/// Opens the directory `name` below `parent` without following a link, giving
/// its owner back the rights a child may have taken away.
int open_directory(int parent, const char* name) {
  int fd = ::openat(parent, name, kDirectoryFlags);
  if (fd < 0 && errno == EACCES && ::fchmodat(parent, name, S_IRWXU, 0) == 0) {
    fd = ::openat(parent, name, kDirectoryFlags);
  }
  return fd;
}

bool unlink_entry(int directory, const char* name) {
  if (::unlinkat(directory, name, 0) == 0) return true;
  if (errno == EACCES || errno == EPERM) {
    // A directory without write or search rights: take them back and retry.
    struct stat status;
    if (::fstat(directory, &status) == 0 && ::fchmod(directory, status.st_mode | S_IRWXU) == 0 &&
        ::unlinkat(directory, name, 0) == 0) {
      return true;
    }
  }
  return false;
}

/// What the walk keeps of each directory it went down into: a name and an
/// identity, never a descriptor, so that depth costs no descriptors.
struct Descent {
  std::string name;
  FileId parent;
};

enum class Step { descended, finished };

/// Removes what it can in `fd`; stops at the first directory that still has
/// entries and descends into it, replacing `fd`.
Step clear_directory(int& fd, std::vector<Descent>& path, const std::vector<FileId>& abandoned) {
  int listing_fd = ::dup(fd);
  if (listing_fd < 0) return Step::finished;
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    ::close(listing_fd);
    return Step::finished;
  }
  Step step = Step::finished;
  while (dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (unlink_entry(fd, entry->d_name)) continue;
    if (errno != EISDIR && errno != EPERM) continue;
    if (::unlinkat(fd, entry->d_name, AT_REMOVEDIR) == 0) continue;
    int child = open_directory(fd, entry->d_name);
    if (child < 0) continue;
    auto child_id = id_of(child);
    auto own_id = id_of(fd);
    if (!child_id || !own_id || std::ranges::find(abandoned, *child_id) != abandoned.end()) {
      ::close(child);
      continue;
    }
    path.push_back({std::string(name), *own_id});
    ::close(fd);
    fd = child;
    step = Step::descended;
    break;
  }
  ::closedir(listing);
  return step;
}

}  // namespace

// The test runner's own folder (TEST_TMPDIR, which the runner cleans up),
// else the system's (TMPDIR), as their bytes stand where they are set and
// not empty, else /tmp.
TemporaryBase temporary_base() {
  for (const char* variable : {"TEST_TMPDIR", "TMPDIR"}) {
    const char* folder = ::getenv(variable);
    if (folder != nullptr && *folder != '\0') return {variable, folder};
  }
  return {std::nullopt, "/tmp"};
}

std::expected<TempDir, PlatformError> TempDir::create() {
  std::string pattern = (temporary_base().folder / "bridle-XXXXXX").native();
  in_flight::StartLock lock;
  if (lock.closed()) return std::unexpected(make_error("mkdtemp", ECANCELED));
  // mkdtemp picks a fresh name and creates the directory with mode 0700.
  if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(last_error("mkdtemp"));
  std::filesystem::path path(pattern);
  lock.add_directory(path);
  return TempDir(std::move(path));
}

std::expected<TempDir, PlatformError> TempDir::create_at(const std::filesystem::path& path) {
  in_flight::StartLock lock;
  if (lock.closed()) return std::unexpected(make_error("mkdir", ECANCELED));
  if (::mkdir(path.c_str(), S_IRWXU) != 0) return std::unexpected(last_error("mkdir"));
  lock.add_directory(path);
  return TempDir(path);
}

// The walk goes down one directory at a time and back up through "..",
// checking on the way up that it arrives where it came from: a tree that a
// child rearranged meanwhile is left alone rather than followed elsewhere.
void remove_tree(const std::filesystem::path& path) noexcept {
  if (path.empty()) return;
  if (::unlink(path.c_str()) == 0) return;
  int fd = open_directory(AT_FDCWD, path.c_str());
  if (fd < 0) return;
  std::vector<Descent> descents;
  std::vector<FileId> abandoned;
  for (;;) {
    if (clear_directory(fd, descents, abandoned) == Step::descended) continue;
    if (descents.empty()) break;
    Descent descent = std::move(descents.back());
    descents.pop_back();
    auto own_id = id_of(fd);
    int parent = ::openat(fd, "..", kDirectoryFlags);
    ::close(fd);
    fd = parent;
    if (fd < 0 || id_of(fd) != descent.parent) break;
    if (::unlinkat(fd, descent.name.c_str(), AT_REMOVEDIR) != 0 && own_id) {
      abandoned.push_back(*own_id);
    }
  }
  if (fd >= 0) ::close(fd);
  ::rmdir(path.c_str());
}

}  // namespace bridle::platform
