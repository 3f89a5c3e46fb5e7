#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "bridle/platform/interrupt.hpp"

namespace bridle::platform {
namespace {

/// The signals that are to end the process, less those it was started to
/// ignore (a shell does that for jobs it starts in the background).
sigset_t handled_signals(InterruptSignals which) {
  std::vector<int> signals = {SIGINT, SIGTERM};
  if (which != InterruptSignals::basic) signals.insert(signals.end(), {SIGHUP, SIGQUIT});
  if (which == InterruptSignals::every_ending_signal) {
    signals.insert(signals.end(), {SIGALRM, SIGUSR1, SIGUSR2});
  }
  sigset_t set;
  sigemptyset(&set);
  for (int signal : signals) {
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
  // Not reached: the default action of each handled signal ends the process.
  std::_Exit(128 + signal);
}

}  // namespace

// The signals are blocked in every thread and taken by one thread that waits
// for them: the cleanup locks and frees, which no signal handler may do.
void end_process_on_interrupt(void (*cleanup)(), InterruptSignals which) {
  static std::once_flag once;
  std::call_once(once, [cleanup, which] {
    sigset_t signals = handled_signals(which);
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

}  // namespace bridle::platform
