#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "bridle/platform/fd_posix.hpp"
#include "bridle/platform/in_flight.hpp"
#include "bridle/platform/spawn_posix.hpp"
#include "bridle/platform/streamed_child.hpp"

namespace bridle::platform {

using Clock = std::chrono::steady_clock;

struct StreamedChild::State {
  pid_t pid = -1;
  Fd out;
  Fd err;
  /// Readable once the child exits, where the system offers one.
  Fd exit_watch;
  bool exited = false;
  std::optional<Clock::time_point> reading_ends;
  bool reaped = false;
  ProcessEnd end;
};

namespace {

/// Where no descriptor tells of the exit, it is looked for this often.
constexpr auto kExitPollInterval = std::chrono::milliseconds(20);

bool has_exited(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

Fd open_exit_watch(pid_t pid) {
#ifdef SYS_pidfd_open
  return Fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
  (void)pid;
  return Fd();
#endif
}

}  // namespace

std::expected<StreamedChild, PlatformError> StreamedChild::start(
    const Command& command, const std::filesystem::path& working_directory, bool one_stream) {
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
  posix_spawn_file_actions_adddup2(
      &setup.actions, one_stream ? output.write_end.get() : error.write_end.get(), STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  if (!working_directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&setup.actions, working_directory.c_str());
  }
  // As from a shell: default SIGPIPE, nothing blocked, and a group of its
  // own, so that whatever it starts can be killed with it.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigmask(&setup.attributes, &empty);
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  posix_spawnattr_setflags(&setup.attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::string program = command.program.string();
  std::vector<std::string> argv_texts{program};
  argv_texts.insert(argv_texts.end(), command.arguments.begin(), command.arguments.end());
  std::vector<std::string> env_texts = environment_with(command.environment);
  auto argv = pointers_to(argv_texts);
  auto envp = pointers_to(env_texts);

  auto state = std::make_unique<State>();
  {
    in_flight::StartLock lock;
    if (lock.closed()) return std::unexpected(make_error("posix_spawn", ECANCELED));
    int failed = ::posix_spawn(&state->pid, program.c_str(), &setup.actions, &setup.attributes,
                               argv.data(), envp.data());
    if (failed != 0) return std::unexpected(make_error("posix_spawn", failed));
    lock.add_child(state->pid);
  }
  state->exit_watch = open_exit_watch(state->pid);
  state->out = std::move(output.read_end);
  if (!one_stream) state->err = std::move(error.read_end);
  return StreamedChild(std::move(state));
}

StreamedChild::StreamedChild(std::unique_ptr<State> state) : state_(std::move(state)) {}
StreamedChild::StreamedChild(StreamedChild&&) noexcept = default;
StreamedChild& StreamedChild::operator=(StreamedChild&&) noexcept = default;

StreamedChild::~StreamedChild() {
  if (state_ && !state_->reaped) (void)finish();
}

std::expected<StreamedChild::Chunk, PlatformError> StreamedChild::read(
    std::optional<Clock::time_point> deadline) {
  State& s = *state_;
  Chunk chunk;
  while (true) {
    if (s.exited && !s.out.valid() && !s.err.valid()) {
      chunk.ended = true;
      return chunk;
    }
    std::optional<Clock::time_point> wake = deadline;
    if (s.reading_ends && (!wake || *s.reading_ends < *wake)) wake = s.reading_ends;
    if (!s.exited && !s.exit_watch.valid()) {
      auto soon = Clock::now() + kExitPollInterval;
      if (!wake || soon < *wake) wake = soon;
    }
    std::array<pollfd, 3> watched{pollfd{s.out.get(), POLLIN, 0}, pollfd{s.err.get(), POLLIN, 0},
                                  pollfd{s.exited ? -1 : s.exit_watch.get(), POLLIN, 0}};
    if (::poll(watched.data(), watched.size(), poll_timeout(wake)) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error("poll"));
    }
    bool got_bytes = false;
    for (std::size_t i = 0; i < 2; ++i) {
      if (watched[i].fd < 0 || watched[i].revents == 0) continue;
      Fd& fd = i == 0 ? s.out : s.err;
      std::string& sink = i == 0 ? chunk.standard_output : chunk.standard_error;
      char buffer[65536];
      ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(last_error("read"));
      }
      if (got == 0) {
        fd.reset();
      } else {
        sink.append(buffer, static_cast<std::size_t>(got));
        got_bytes = true;
      }
    }
    const auto now = Clock::now();
    if (!s.exited && has_exited(s.pid)) {
      s.exited = true;
      // A process the child left may hold the pipes for ever.
      s.reading_ends = now + kOutputGrace;
    }
    if (s.reading_ends && now >= *s.reading_ends) {
      s.out.reset();
      s.err.reset();
    }
    if (got_bytes) return chunk;
    if (deadline && now >= *deadline) return chunk;
  }
}

void StreamedChild::kill_tree() noexcept {
  if (state_ && !state_->reaped) in_flight::kill_tree(state_->pid);
}

ProcessEnd StreamedChild::finish() {
  State& s = *state_;
  if (s.reaped) return s.end;
  // Killed while the unreaped child still holds the group's id.
  in_flight::kill_tree(s.pid);
  in_flight::end_child(s.pid);
  int status = 0;
  while (::waitpid(s.pid, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  s.reaped = true;
  s.out.reset();
  s.err.reset();
  if (WIFEXITED(status)) {
    s.end.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    s.end.signal = WTERMSIG(status);
  }
  return s.end;
}

}  // namespace bridle::platform
