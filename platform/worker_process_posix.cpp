#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "bridle/platform/coverage.hpp"
#include "bridle/platform/fd_posix.hpp"
#include "bridle/platform/spawn_posix.hpp"
#include "bridle/platform/worker_child_posix.hpp"
#include "bridle/platform/worker_process.hpp"
#include "bridle/platform/worker_state_posix.hpp"

namespace bridle::platform {
namespace {

using Clock = std::chrono::steady_clock;

/// Bytes read from a pipe at a time.
constexpr std::size_t kReadChunk = 64 * 1024;

/// Appends what one read gives; false at the pipe's end.
std::expected<bool, PlatformError> read_into(int fd, std::string& into) {
  std::size_t before = into.size();
  into.resize(before + kReadChunk);
  ssize_t got;
  do {
    got = ::read(fd, into.data() + before, kReadChunk);
  } while (got < 0 && errno == EINTR);
  into.resize(before + (got > 0 ? static_cast<std::size_t>(got) : 0));
  if (got < 0) {
    if (errno == EAGAIN) return true;
    return std::unexpected(last_error("read"));
  }
  return got > 0;
}

/// Appends everything a non-blocking pipe holds now; false at its end.
std::expected<bool, PlatformError> read_what_waits(int fd, std::string& into) {
  for (;;) {
    std::size_t before = into.size();
    auto more = read_into(fd, into);
    if (!more || !*more) return more;
    if (into.size() == before) return true;
  }
}

/// A descriptor that becomes readable when the process ends, or none where
/// the kernel has no such thing; the process is then looked at now and then.
Fd watch_process(pid_t pid) {
#ifdef SYS_pidfd_open
  return Fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
  (void)pid;
  return Fd();
#endif
}

/// How often a process without a watching descriptor is looked at.
constexpr int kEndPollMs = 20;

/// Kills what is left of a worker's process group once the worker has
/// ended. The group's id stays reserved while any member lives, so no other
/// process can be hit.
void end_group(pid_t worker) { ::kill(-worker, SIGKILL); }

bool has_ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

/// Starts the program again as a worker, its pipes in place.
std::expected<pid_t, PlatformError> spawn_worker(const WorkerProcess::Options& options,
                                                 const Pipe& commands, const Pipe& results,
                                                 const std::optional<Pipe>& output) {
  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(&setup.actions, output ? output->write_end.get() : STDERR_FILENO,
                                   STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, commands.read_end.get(), kCommandFd);
  posix_spawn_file_actions_adddup2(&setup.actions, results.write_end.get(), kResultFd);
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, kResultFd + 1);
  if (!options.working_directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&setup.actions, options.working_directory.c_str());
  }
  // This process blocks the signals it takes on a thread of its own; the
  // worker starts with none blocked, so that a signal that ends it still can.
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigmask(&setup.attributes, &empty);
  // A group of its own, so that what it forks and leaves running (a test
  // server, a copy of a case) ends with it.
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::vector<std::string> argv_texts = options.arguments;
  std::vector<std::string> env_texts = environment_with(options.environment);
  auto argv = pointers_to(argv_texts);
  auto envp = pointers_to(env_texts);
  pid_t pid = -1;
  // The running image itself, wherever it was started from and even if its
  // file has been replaced since.
  int failed = ::posix_spawn(&pid, "/proc/self/exe", &setup.actions, &setup.attributes, argv.data(),
                             envp.data());
  if (failed != 0) return std::unexpected(make_error("posix_spawn", failed));
  return pid;
}

}  // namespace

bool WorkerProcess::supported() { return true; }

// The thread checker ends a child of a process with threads once that
// child starts threads of its own, as every worker does. The address
// checker's allocator (g++ 12's) takes no lock around a fork: a thread that
// allocates as the process forks (the interrupt thread as it starts) leaves
// the child's allocator locked for good, and the worker's first threads
// wait on it for ever.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kCheckerForbidsForks = true;
#else
constexpr bool kCheckerForbidsForks = false;
#endif

bool WorkerProcess::can_fork_workers() { return !kCheckerForbidsForks && only_thread(); }

bool WorkerProcess::threads_prevent_forks() { return !kCheckerForbidsForks && !only_thread(); }

std::expected<WorkerProcess, PlatformError> WorkerProcess::start(const Options& given) {
  // A worker in a directory of its own writes its coverage files where this
  // process does.
  Options options = given;
  if (!options.working_directory.empty()) {
    for (auto& path : coverage_paths_for_child()) options.environment.push_back(std::move(path));
  }
  auto commands = make_pipe();
  if (!commands) return std::unexpected(commands.error());
  auto results = make_pipe();
  if (!results) return std::unexpected(results.error());
  std::optional<Pipe> output;
  if (options.relay_output) {
    auto made = make_pipe();
    if (!made) return std::unexpected(made.error());
    output = std::move(*made);
    // Read without waiting, so that draining it never blocks.
    ::fcntl(output->read_end.get(), F_SETFL, O_NONBLOCK);
  }

  pid_t pid = -1;
  if (options.continue_as_worker) {
    const ChildEnds ends{output ? output->write_end.get() : STDERR_FILENO, commands->read_end.get(),
                         results->write_end.get()};
    // What the program printed and has not written yet would be written
    // twice: by this process and by the worker at its end.
    std::fflush(nullptr);
    // Until the child has forgotten this process's signal handlers (as the
    // fork returns there), a request to end it would run them and wake this
    // process's cleanup, which would end this process: the child holds its
    // signals until it has its own (become_worker lets them in).
    sigset_t every_signal, before;
    sigfillset(&every_signal);
    ::pthread_sigmask(SIG_BLOCK, &every_signal, &before);
    pid = ::fork();
    if (pid == 0) become_worker(options, ends);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) return std::unexpected(last_error("fork"));
    // Either side may set the group first; the other then finds it set.
    ::setpgid(pid, pid);
  } else {
    auto spawned = spawn_worker(options, *commands, *results, output);
    if (!spawned) return std::unexpected(spawned.error());
    pid = *spawned;
  }

  auto state = std::make_unique<State>();
  state->pid = pid;
  state->commands = std::move(commands->write_end);
  state->results = std::move(results->read_end);
  // A child of the worker may hold the result pipe long after the worker
  // ended: its end is known from the process, and what waits in the pipe
  // then is read without waiting for more.
  ::fcntl(state->results.get(), F_SETFL, O_NONBLOCK);
  state->end_watch = watch_process(pid);
  if (output) state->output = std::move(output->read_end);
  return WorkerProcess(std::move(state));
}

std::expected<WorkerProcess::Received, PlatformError> WorkerProcess::receive(
    std::optional<Clock::time_point> deadline) {
  State& state = *state_;
  Received received;
  pollfd fds[3];
  nfds_t count = 0;
  auto watch = [&](const Fd& fd) {
    if (!fd.valid()) return -1;
    fds[count] = {fd.get(), POLLIN, 0};
    return static_cast<int>(count++);
  };
  const int output_at = watch(state.output);
  const int results_at = watch(state.results);
  const int end_at = watch(state.end_watch);
  int timeout = poll_timeout(deadline);
  if (end_at < 0 && (timeout < 0 || timeout > kEndPollMs)) timeout = kEndPollMs;
  int ready;
  do {
    ready = ::poll(fds, count, timeout);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return std::unexpected(last_error("poll"));
  // Output first: a case's output was written before its result was.
  if (output_at >= 0 && fds[output_at].revents != 0) {
    auto more = read_into(state.output.get(), received.output);
    if (!more) return std::unexpected(more.error());
    if (!*more) state.output.reset();
  }
  // One read while the worker runs (each is a system call, and a batch of
  // records comes in one); all that waits once it has ended.
  auto read_results = [&](auto read) -> std::expected<void, PlatformError> {
    auto more = read(state.results.get(), received.results);
    if (!more) return std::unexpected(more.error());
    if (!*more) {
      state.results.reset();
      received.results_closed = true;
    }
    return {};
  };
  if (results_at >= 0 && fds[results_at].revents != 0) {
    if (auto read = read_results(read_into); !read) return std::unexpected(read.error());
  }
  received.ended = end_at >= 0 ? fds[end_at].revents != 0 : has_ended(state.pid);
  if (received.ended) {
    // Everything the worker wrote is in the pipes by now.
    received.output += take_output();
    if (state.results.valid()) {
      if (auto read = read_results(read_what_waits); !read) return std::unexpected(read.error());
    }
  }
  return received;
}

std::string WorkerProcess::take_output() {
  std::string output;
  while (state_->output.valid()) {
    std::size_t before = output.size();
    auto more = read_into(state_->output.get(), output);
    if (!more || !*more) {
      state_->output.reset();
      break;
    }
    if (output.size() == before) break;  // nothing more for now
  }
  return output;
}

unsigned long WorkerProcess::id() const { return static_cast<unsigned long>(state_->pid); }

namespace {

/// Asks `pid` to end, waits up to `grace` for it to die, then kills it and
/// waits for that; it is not reaped. Ends at once when it has been reaped.
void end_and_await(pid_t pid, std::chrono::milliseconds grace) noexcept {
  auto dead = [pid](int options) {
    siginfo_t info{};
    int waited;
    do {
      waited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | options);
    } while (waited != 0 && errno == EINTR);
    return waited != 0 || info.si_pid == pid;
  };
  ::kill(pid, SIGTERM);
  for (const auto until = Clock::now() + grace; Clock::now() < until; ::usleep(5000)) {
    if (dead(WNOHANG)) return;
  }
  ::kill(pid, SIGKILL);
  (void)dead(0);
  end_group(pid);
}

}  // namespace

void end_and_await(unsigned long pid, std::chrono::milliseconds grace) noexcept {
  end_and_await(static_cast<pid_t>(pid), grace);
}

void WorkerProcess::ask_to_end() noexcept {
  if (state_ && !state_->reaped) ::kill(state_->pid, SIGTERM);
}

void WorkerProcess::end_gracefully(std::chrono::milliseconds grace) noexcept {
  if (state_ && !state_->reaped) end_and_await(state_->pid, grace);
}

void WorkerProcess::kill() noexcept {
  if (state_ && !state_->reaped) ::kill(state_->pid, SIGKILL);
}

ProcessEnd WorkerProcess::wait() {
  int status = 0;
  while (::waitpid(state_->pid, &status, 0) < 0 && errno == EINTR) {
  }
  state_->reaped = true;
  end_group(state_->pid);
  if (WIFSIGNALED(status)) return {std::nullopt, WTERMSIG(status)};
  return {WEXITSTATUS(status), 0};
}

WorkerPipes WorkerPipes::adopt() {
  ::fcntl(kCommandFd, F_SETFD, FD_CLOEXEC);
  ::fcntl(kResultFd, F_SETFD, FD_CLOEXEC);
  return WorkerPipes();
}

std::expected<std::string, PlatformError> WorkerPipes::read_commands() {
  std::string commands;
  for (;;) {
    errno = 0;
    auto more = read_into(kCommandFd, commands);
    if (!more) return std::unexpected(more.error());
    if (!commands.empty() || !*more) return commands;
  }
}

std::expected<void, PlatformError> WorkerPipes::write_results(std::string_view bytes) {
  return write_every_byte(kResultFd, bytes);
}

bool end_with_parent(unsigned long parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have ended before the request was made.
  return static_cast<unsigned long>(::getppid()) == parent;
}

bool debugger_attached() {
  Fd status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
  if (!status.valid()) return false;
  // The file is about a kilobyte; the field is in its first half.
  char text[8192];
  std::size_t size = 0;
  ssize_t got;
  while (size < sizeof text - 1 &&
         (got = ::read(status.get(), text + size, sizeof text - 1 - size)) > 0) {
    size += static_cast<std::size_t>(got);
  }
  text[size] = '\0';
  const char* field = std::strstr(text, "\nTracerPid:");
  return field != nullptr && std::strtol(field + std::strlen("\nTracerPid:"), nullptr, 10) != 0;
}

}  // namespace bridle::platform
