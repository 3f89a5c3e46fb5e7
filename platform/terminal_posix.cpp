#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "bridle/platform/fd_posix.hpp"
#include "bridle/platform/interrupt.hpp"
#include "bridle/platform/terminal.hpp"
#include "bridle/platform/terminfo_posix.hpp"

namespace bridle::platform {
namespace {

int fd_of(StdStream stream) { return stream == StdStream::output ? STDOUT_FILENO : STDERR_FILENO; }

/// Colour through the terminfo description named by TERM.
class TerminfoTerminal final : public ColourTerminal {
 public:
  explicit TerminfoTerminal(terminfo::ColourCapabilities capabilities)
      : capabilities_(std::move(capabilities)) {}

  std::expected<void, PlatformError> set_foreground(Colour colour) override {
    return write_all(StdStream::output,
                     terminfo::foreground_sequence(capabilities_.foreground_capability,
                                                   static_cast<int>(colour)));
  }

  std::expected<void, PlatformError> reset() override {
    return write_all(StdStream::output, capabilities_.reset_capability);
  }

 private:
  terminfo::ColourCapabilities capabilities_;
};

}  // namespace

std::expected<void, PlatformError> write_all(StdStream stream, std::string_view bytes) {
  hold_if_interrupted();
  return write_every_byte(fd_of(stream), bytes);
}

bool is_terminal(StdStream stream) { return ::isatty(fd_of(stream)) == 1; }

std::size_t terminal_columns(StdStream stream) {
  winsize size{};
  if (::ioctl(fd_of(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void reserve_standard_streams() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is the missing one.
    int opened = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY));
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

namespace {
void on_broken_pipe(int) {}
}  // namespace

// A handler that does nothing, not SIG_IGN: a write to a closed pipe still
// fails with EPIPE instead of ending the process, but a program that a case
// starts gets the default action back at its exec (an ignored signal would
// stay ignored, and `yes | head -n1` would complain of a broken pipe).
void ignore_broken_pipe() {
  struct sigaction action {};
  action.sa_handler = on_broken_pipe;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, nullptr);
}

void use_binary_standard_streams() {
  // POSIX never translates line ends.
}

std::unique_ptr<ColourTerminal> ColourTerminal::open_stdout() {
  auto capabilities = terminfo::colour_capabilities();
  if (!capabilities) return nullptr;
  return std::make_unique<TerminfoTerminal>(*capabilities);
}

}  // namespace bridle::platform
