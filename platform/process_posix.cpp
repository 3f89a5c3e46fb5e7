#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/output_collector.hpp"
#include "platform/process.hpp"

extern char** environ;

namespace platform {
namespace {

/// A file descriptor that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read_end;
  Fd write_end;
};

// Both ends are close-on-exec: a concurrently started child must never inherit
// another child's pipe end, or that pipe would not reach its end in time.
std::expected<Pipe, PlatformError> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(last_error("pipe2"));
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

std::vector<std::string> build_environment(const Command& command) {
  std::vector<std::string> result;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    result.emplace_back(*entry);
  }
  for (const auto& [name, value] : command.environment) {
    std::erase_if(result, [&](const std::string& e) { return e.starts_with(name + "="); });
    result.push_back(name + "=" + value);
  }
  return result;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

/// The program, its argument vector and its environment as exec wants them.
struct ExecImage {
  explicit ExecImage(const Command& command)
      : program(command.program.string()),
        argv_texts{program},
        env_texts(build_environment(command)) {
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

/// Owns the spawn attribute objects for the length of one start.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Reads both pipes with one poll loop until each has reached its end, so that
// neither can fill up and stall a child that writes a lot on the other.
std::expected<void, PlatformError> drain(Fd& out, Fd& err, OutputCollector& out_bytes,
                                         OutputCollector& err_bytes) {
  while (out.get() >= 0 || err.get() >= 0) {
    std::array<pollfd, 2> watched{pollfd{out.get(), POLLIN, 0}, pollfd{err.get(), POLLIN, 0}};
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error("poll"));
    }
    for (std::size_t i = 0; i < watched.size(); ++i) {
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
  }
  return {};
}

}  // namespace

std::expected<ProcessOutput, PlatformError> run_process(const Command& command) {
  auto input = make_pipe();
  if (!input) return std::unexpected(input.error());
  auto output = make_pipe();
  if (!output) return std::unexpected(output.error());
  auto error = make_pipe();
  if (!error) return std::unexpected(error.error());

  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(&setup.actions, input->read_end.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, output->write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, error->write_end.get(), STDERR_FILENO);
  // The harness ignores SIGPIPE for itself; the child starts with the default
  // disposition and an empty signal mask, as if started from a shell.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigmask(&setup.attributes, &empty);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  ExecImage image(command);
  pid_t pid = 0;
  int spawn_error = ::posix_spawn(&pid, image.program.c_str(), &setup.actions, &setup.attributes,
                                  image.argv.data(), image.envp.data());
  if (spawn_error != 0) return std::unexpected(make_error("posix_spawn", spawn_error));

  input->read_end.reset();
  output->write_end.reset();
  error->write_end.reset();
  input->write_end.reset();

  OutputCollector out_bytes, err_bytes;
  auto drained = drain(output->read_end, error->read_end, out_bytes, err_bytes);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(last_error("waitpid"));
  }
  if (!drained) return std::unexpected(drained.error());
  return ProcessOutput{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out_bytes.take(),
                       err_bytes.take()};
}

std::expected<int, PlatformError> run_in_place_of_this_process(const Command& command) {
  ExecImage image(command);
  // A program just written may still be open for writing for a moment in a
  // child that another thread of its writer was starting; that passes.
  for (int attempt = 0; attempt < 50; ++attempt) {
    ::execve(image.program.c_str(), image.argv.data(), image.envp.data());
    if (errno != ETXTBSY) break;
    ::usleep(10'000);
  }
  return std::unexpected(last_error("execve"));
}

std::vector<std::string> process_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::expected<std::filesystem::path, PlatformError> current_executable() {
  std::error_code failure;
  auto path = std::filesystem::read_symlink("/proc/self/exe", failure);
  if (failure) return std::unexpected(PlatformError{"readlink /proc/self/exe", failure});
  return path;
}

unsigned long current_process_id() { return static_cast<unsigned long>(::getpid()); }

bool process_is_alive(unsigned long pid) {
  if (pid == 0 || pid > static_cast<unsigned long>(INT32_MAX)) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace platform
