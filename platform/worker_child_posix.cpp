#include "bridle/platform/worker_child_posix.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "bridle/platform/coverage.hpp"
#include "bridle/platform/in_flight.hpp"

namespace bridle::platform {
namespace {

/// Calls `each` with the name of every entry of a directory of /proc but
/// "." and ".."; false when it cannot be read. In a child just forked every
/// page it writes is copied first: the listing is read into the stack with
/// plain system calls, allocating nothing.
template <class Each>
bool for_each_proc_entry(const char* directory, Each each) {
  const int listing = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return false;
  alignas(8) char buffer[4096];
  long got;
  while ((got = ::syscall(SYS_getdents64, listing, buffer, sizeof buffer)) > 0) {
    for (long at = 0; at < got;) {
      // struct linux_dirent64: inode, offset, record length, type, name.
      unsigned short length;
      std::memcpy(&length, buffer + at + 16, sizeof length);
      const std::string_view name(buffer + at + 19);
      if (name != "." && name != "..") each(name, listing);
      at += length;
    }
  }
  ::close(listing);
  return got == 0;
}

/// Closes the descriptors from `first` up that are to close on exec, which
/// are the harness's own (its pipes to other workers, its report files): a
/// worker holding a sibling's pipe would keep that pipe from its end. What
/// the program itself opened without the flag stays open: the worker is
/// the program as its main left it.
void close_what_exec_would(int first) {
  for_each_proc_entry("/proc/self/fd", [first](std::string_view name, int listing) {
    int fd = -1;
    std::from_chars(name.data(), name.data() + name.size(), fd);
    // Closing an entry already listed does not disturb the listing.
    if (fd >= first && fd != listing && (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0) ::close(fd);
  });
}

/// In a forked child: puts the pipes where a started worker finds them and
/// closes the harness's other descriptors.
void place_pipes(ChildEnds ends) {
  // Out of the way first, so that no move overwrites an end yet to move.
  constexpr int kAbove = kResultFd + 1;
  const int output = ::fcntl(ends.output, F_DUPFD_CLOEXEC, kAbove);
  const int commands = ::fcntl(ends.commands, F_DUPFD_CLOEXEC, kAbove);
  const int results = ::fcntl(ends.results, F_DUPFD_CLOEXEC, kAbove);
  if (output < 0 || commands < 0 || results < 0) ::_exit(127);
  ::dup2(output, STDOUT_FILENO);
  ::dup2(commands, kCommandFd);
  ::dup2(results, kResultFd);
  close_what_exec_would(kAbove);
}

}  // namespace

bool only_thread() {
  int threads = 0;
  return for_each_proc_entry("/proc/self/task", [&](std::string_view, int) { ++threads; }) &&
         threads == 1;
}

void become_worker(const WorkerProcess::Options& options, ChildEnds ends) {
  sigset_t empty;
  sigemptyset(&empty);
  ::pthread_sigmask(SIG_SETMASK, &empty, nullptr);
  ::setpgid(0, 0);
  in_flight::forget_inherited();
  place_pipes(ends);
  if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0) {
    ::_exit(127);
  }
  for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
  name_coverage_file_after_fork();
  options.continue_as_worker();
  ::_exit(127);
}

}  // namespace bridle::platform
