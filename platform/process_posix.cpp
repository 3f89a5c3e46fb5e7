#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>

#include "bridle/platform/fd_posix.hpp"
#include "bridle/platform/in_flight.hpp"
#include "bridle/platform/output_collector.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/spawn_posix.hpp"

namespace bridle::platform {
namespace {

using Clock = std::chrono::steady_clock;

/// The program, its argument vector and its environment as exec wants them.
struct ExecImage {
  explicit ExecImage(const Command& command)
      : program(command.program.string()),
        argv_texts{program},
        env_texts(environment_with(command.environment)) {
    argv_texts.insert(argv_texts.end(), command.arguments.begin(), command.arguments.end());
    argv = pointers_to(argv_texts);
    envp = pointers_to(env_texts);
  }
  ExecImage(const ExecImage&) = delete;
  ExecImage& operator=(const ExecImage&) = delete;

  std::string program;
  std::vector<std::string> argv_texts;
  std::vector<std::string> env_texts;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

/// A started child in a process group of its own. Until it is reaped, its id
/// cannot be reused, so killing its group can never reach a stranger.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid), exit_watch_(open_exit_watch(pid)) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (!reaped_) (void)finish();
  }

  /// A descriptor that becomes readable when the child exits, where the
  /// system offers one.
  int exit_watch() const { return exit_watch_.get(); }

  /// Whether the child has exited, without reaping it.
  bool has_exited() const {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
  }

  void kill_group() const noexcept { in_flight::kill_tree(pid_); }

  /// Kills what is left of the group, gives up the registration and reaps
  /// the child: its exit code, or -1 when a signal ended it. The group is
  /// killed while the unreaped child still holds its id.
  std::expected<int, PlatformError> finish() {
    kill_group();
    in_flight::end_child(pid_);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) {
        reaped_ = true;
        return std::unexpected(last_error("waitpid"));
      }
    }
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  static Fd open_exit_watch(pid_t pid) {
    return Fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  }

  pid_t pid_;
  Fd exit_watch_;
  bool reaped_ = false;
};

/// Where the system cannot tell of an exit through a descriptor, exits are
/// looked for this often.
constexpr auto kExitPollInterval = std::chrono::milliseconds(20);

/// Reads both pipes with one poll loop, so that neither can fill up and stall
/// a child that writes a lot on the other. Reading stops when both pipes have
/// reached their end, `kOutputGrace` after the child has exited (a process it
/// left may hold them for ever), or at the time limit, when the child's group
/// is killed first. Ends once the child has exited; true when the limit
/// passed.
std::expected<bool, PlatformError> collect(Child& child, Fd& out, Fd& err,
                                           OutputCollector& out_bytes, OutputCollector& err_bytes,
                                           std::optional<Clock::duration> time_limit) {
  std::optional<Clock::time_point> limit;
  if (time_limit) limit = Clock::now() + *time_limit;
  std::optional<Clock::time_point> reading_ends;
  bool exited = false;
  bool timed_out = false;
  while (!exited || out.valid() || err.valid()) {
    std::optional<Clock::time_point> wake = reading_ends ? reading_ends : limit;
    if (!exited && child.exit_watch() < 0) {
      auto soon = Clock::now() + kExitPollInterval;
      if (!wake || soon < *wake) wake = soon;
    }
    std::array<pollfd, 3> watched{pollfd{out.get(), POLLIN, 0}, pollfd{err.get(), POLLIN, 0},
                                  pollfd{exited ? -1 : child.exit_watch(), POLLIN, 0}};
    if (::poll(watched.data(), watched.size(), poll_timeout(wake)) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error("poll"));
    }
    for (std::size_t i = 0; i < 2; ++i) {
      if (watched[i].fd < 0 || watched[i].revents == 0) continue;
      Fd& fd = i == 0 ? out : err;
      OutputCollector& sink = i == 0 ? out_bytes : err_bytes;
      std::span<char> space = sink.space();
      ssize_t got = ::read(fd.get(), space.data(), space.size());
      if (got < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(last_error("read"));
      }
      if (got == 0) {
        fd.reset();
      } else {
        sink.commit(static_cast<std::size_t>(got));
      }
    }
    auto now = Clock::now();
    if (!exited && child.has_exited()) {
      exited = true;
      reading_ends = now + kOutputGrace;
    }
    if (!exited && limit && now >= *limit) {
      timed_out = true;
      limit.reset();
      child.kill_group();
    }
    if (reading_ends && now >= *reading_ends) {
      out.reset();
      err.reset();
    }
  }
  return timed_out;
}

}  // namespace

std::expected<ProcessOutput, PlatformError> run_process(const Command& command) {
  std::array<Pipe, 3> pipes;  // the child's standard input, output and error
  for (Pipe& pipe : pipes) {
    auto made = make_pipe();
    if (!made) return std::unexpected(made.error());
    pipe = std::move(*made);
  }
  auto& [input, output, error] = pipes;

  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(&setup.actions, input.read_end.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, output.write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, error.write_end.get(), STDERR_FILENO);
  // Descriptors this process inherited without close-on-exec (from a CI
  // runner or a shell) are not the child's business.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  if (!command.working_directory.empty())
    posix_spawn_file_actions_addchdir_np(&setup.actions, command.working_directory.c_str());
  // The harness ignores SIGPIPE for itself; the child starts with the default
  // disposition and an empty signal mask, as if started from a shell.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigmask(&setup.attributes, &empty);
  // A group of its own, so that the child and whatever it starts can be
  // killed together.
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  posix_spawnattr_setflags(&setup.attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  ExecImage image(command);
  pid_t pid = 0;
  {
    in_flight::StartLock lock;
    if (lock.closed()) return std::unexpected(make_error("posix_spawn", ECANCELED));
    int spawn_error = ::posix_spawn(&pid, image.program.c_str(), &setup.actions, &setup.attributes,
                                    image.argv.data(), image.envp.data());
    if (spawn_error != 0) return std::unexpected(make_error("posix_spawn", spawn_error));
    lock.add_child(pid);
  }
  Child child(pid);

  input.read_end.reset();
  output.write_end.reset();
  error.write_end.reset();
  input.write_end.reset();

  OutputCollector out_bytes, err_bytes;
  auto collected =
      collect(child, output.read_end, error.read_end, out_bytes, err_bytes, command.time_limit);
  auto exit_code = child.finish();
  if (!collected) return std::unexpected(collected.error());
  if (!exit_code) return std::unexpected(exit_code.error());
  return ProcessOutput{*exit_code, out_bytes.take(), err_bytes.take(), *collected};
}

std::expected<int, PlatformError> run_in_place_of_this_process(const Command& command) {
  ExecImage image(command);
  ::execve(image.program.c_str(), image.argv.data(), image.envp.data());
  return std::unexpected(last_error("execve"));
}

bool replaces_process_in_place() { return true; }

std::string path_argument(const std::filesystem::path& path) { return path.native(); }

std::vector<std::string> process_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::expected<std::filesystem::path, PlatformError> current_executable() {
  std::error_code failure;
  auto path = std::filesystem::read_symlink("/proc/self/exe", failure);
  if (failure) return std::unexpected(PlatformError{"readlink /proc/self/exe", failure});
  return path;
}

namespace {

/// The process id, read once: asking the kernel costs a system call (about
/// 0.7 µs on a virtual machine), and the harness asks twice per case to
/// tell a forked child from its parent. A fork clears it in the child.
std::atomic<unsigned long> known_process_id{0};

void forget_process_id() { known_process_id.store(0, std::memory_order_relaxed); }

}  // namespace

// Safe in a signal handler once called outside one: the first call, which
// registers the fork handler, comes from the harness's start.
unsigned long current_process_id() {
  unsigned long id = known_process_id.load(std::memory_order_relaxed);
  if (id != 0) return id;
  static const bool registered = ::pthread_atfork(nullptr, nullptr, forget_process_id) == 0;
  id = static_cast<unsigned long>(::getpid());
  if (registered) known_process_id.store(id, std::memory_order_relaxed);
  return id;
}

namespace in_flight {

// A tree of 0 or 1 would be this process's own group or every process.
void kill_tree(ChildTree tree) noexcept {
  if (tree > 1) ::kill(-static_cast<pid_t>(tree), SIGKILL);
}

void kill_tree_left_by_ended_process(ChildTree tree) noexcept { kill_tree(tree); }

}  // namespace in_flight

bool process_is_alive(unsigned long pid) {
  if (pid == 0 || pid > static_cast<unsigned long>(INT32_MAX)) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace bridle::platform
