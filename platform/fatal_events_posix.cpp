#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridle/platform/fatal_events.hpp"

// Defined by the sanitizer runtimes only; null in a build without them.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace bridle::platform {
namespace {

constexpr std::array kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

FatalSignalHook fatal_hook = nullptr;
ExitHook exit_hook = nullptr;
std::array<struct sigaction, 32> previous_actions{};

// What ran before keeps its say: a sanitizer's handler reports and ends the
// process itself; otherwise the signal is raised again under its default
// action, so that the process ends by it.
void on_fatal_signal(int signal, siginfo_t* info, void* context) {
  if (fatal_hook) fatal_hook(signal);
  const struct sigaction& previous = previous_actions[static_cast<std::size_t>(signal)];
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
             previous.sa_handler != nullptr) {
    previous.sa_handler(signal);
  }
  ::signal(signal, SIG_DFL);
  // Blocked while this handler runs: delivered, by default, once it returns.
  ::raise(signal);
}

void on_exit_with_status(int status, void*) {
  if (exit_hook) exit_hook(status);
}

void on_quick_exit() {
  if (exit_hook) exit_hook(std::nullopt);
}

}  // namespace

void call_on_fatal_signal(FatalSignalHook hook) {
  fatal_hook = hook;
  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals) {
    ::sigaction(signal, &action, &previous_actions[static_cast<std::size_t>(signal)]);
  }
}

std::string fatal_signal_text(int signal) {
  const char* abbreviation = ::sigabbrev_np(signal);
  return "was killed by signal " + std::to_string(signal) +
         (abbreviation ? " (SIG" + std::string(abbreviation) + ")" : "");
}

void call_on_sanitizer_death(SanitizerDeathHook hook) {
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(hook);
}

bool sanitizer_present() { return __sanitizer_set_death_callback != nullptr; }

void call_on_exit(ExitHook hook) {
  exit_hook = hook;
  ::on_exit(on_exit_with_status, nullptr);
  ::at_quick_exit(on_quick_exit);
}

}  // namespace bridle::platform
