#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "bridle/platform/interrupt.hpp"

namespace bridle::platform {
namespace {

/// The signals that are to end the process, less those it was started to
/// ignore (a shell does that for jobs it starts in the background).
std::vector<int> handled_signals(InterruptSignals which) {
  std::vector<int> signals = {SIGINT, SIGTERM};
  if (which != InterruptSignals::basic) signals.insert(signals.end(), {SIGHUP, SIGQUIT});
  if (which == InterruptSignals::every_ending_signal) {
    signals.insert(signals.end(), {SIGALRM, SIGUSR1, SIGUSR2});
  }
  std::erase_if(signals, [](int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN;
  });
  return signals;
}

[[noreturn]] void end_as_signalled(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  // Not reached: the default action of each handled signal ends the process.
  std::_Exit(128 + signal);
}

/// Written by the handler, read by the thread that cleans up.
int wake_write = -1;
int wake_read = -1;
bool installed = false;
std::vector<int> caught;

/// A forked child has none of the threads: it starts with the default
/// actions, as a started program does, and may handle requests anew. Left
/// as they were, its requests would reach this process's cleanup thread.
void forget_in_child() {
  for (int signal : caught) ::signal(signal, SIG_DFL);
  caught.clear();
  ::close(wake_write);
  ::close(wake_read);
  wake_write = wake_read = -1;
  installed = false;
}

void on_interrupt(int signal) {
  const int saved = errno;
  unsigned char number = static_cast<unsigned char>(signal);
  (void)::write(wake_write, &number, 1);
  errno = saved;
}

}  // namespace

// A handler only passes the signal to a thread that waits for it: the
// cleanup locks and frees, which no signal handler may do. The signals are
// caught, not blocked: a program a case starts then gets the mask and the
// default actions a plain program has (exec resets a caught signal, while a
// blocked one would stay blocked), and a case's own handler, set over this
// one, runs.
void end_process_on_interrupt(void (*cleanup)(), InterruptSignals which) {
  // Called before any thread starts, so never twice at once.
  if (installed) return;
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) return;
  installed = true;
  wake_read = wake[0];
  wake_write = wake[1];
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  action.sa_flags = SA_RESTART;
  sigfillset(&action.sa_mask);
  caught = handled_signals(which);
  for (int signal : caught) ::sigaction(signal, &action, nullptr);
  static std::once_flag registered;
  std::call_once(registered, [] {
    std::atexit(hold_if_interrupted);
    ::pthread_atfork(nullptr, nullptr, forget_in_child);
  });
  std::thread([wake_read = wake[0], cleanup] {
    unsigned char number = 0;
    while (::read(wake_read, &number, 1) != 1) {
    }
    interruption::begin();
    cleanup();
    end_as_signalled(number);
  }).detach();
}

}  // namespace bridle::platform
