#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <mutex>
#include <thread>

#include "bridle/platform/interrupt.hpp"

namespace platform {
namespace {

/// The signals that are to end the process, less those it was started to
/// ignore (a shell does that for jobs it starts in the background).
sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
      sigaddset(&set, signal);
    }
  }
  return set;
}

[[noreturn]] void end_as_signalled(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  // Not reached: the default action of both signals ends the process.
  std::_Exit(128 + signal);
}

}  // namespace

// The signals are blocked in every thread and taken by one thread that waits
// for them: the cleanup locks and frees, which no signal handler may do.
void end_process_on_interrupt(void (*cleanup)()) {
  static std::once_flag once;
  std::call_once(once, [cleanup] {
    sigset_t signals = handled_signals();
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::atexit(hold_if_interrupted);
    std::thread([signals, cleanup] {
      int signal = 0;
      while (::sigwait(&signals, &signal) != 0) {
      }
      interruption::begin();
      cleanup();
      end_as_signalled(signal);
    }).detach();
  });
}

}  // namespace platform
