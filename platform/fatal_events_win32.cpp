#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "bridle/platform/fatal_events.hpp"

namespace bridle::platform {
namespace {

FatalSignalHook fatal_hook = nullptr;
ExitHook exit_hook = nullptr;

/// The exceptions that end a process unless something handles them, with
/// the words the text of one uses.
const char* fatal_exception_name(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return "access violation";
    case EXCEPTION_STACK_OVERFLOW:
      return "stack overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      return "illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION:
      return "privileged instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return "integer division by zero";
    case EXCEPTION_INT_OVERFLOW:
      return "integer overflow";
    case EXCEPTION_IN_PAGE_ERROR:
      return "in-page error";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
      return "array bounds exceeded";
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      return "misaligned data";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
      return "floating-point division by zero";
    case EXCEPTION_FLT_INVALID_OPERATION:
      return "invalid floating-point operation";
    case EXCEPTION_NONCONTINUABLE_EXCEPTION:
      return "noncontinuable exception";
    case EXCEPTION_INVALID_DISPOSITION:
      return "invalid disposition";
    default:
      return nullptr;
  }
}

// Runs on the faulting thread before any handler of the code's own, so it
// also runs for a fault that code then handles. That is rare in a case; the
// words only count should the process die.
LONG CALLBACK on_exception(EXCEPTION_POINTERS* exception) {
  DWORD code = exception->ExceptionRecord->ExceptionCode;
  if (fatal_hook != nullptr && fatal_exception_name(code) != nullptr) {
    fatal_hook(static_cast<int>(code));
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// The C runtime's abort raises SIGABRT, then ends the process with status 3,
// which an exit can give too.
void on_abort(int signal) {
  if (fatal_hook != nullptr) fatal_hook(signal);
}

// The C runtime does not tell an exit handler the status.
void on_exit_without_status() {
  if (exit_hook != nullptr) exit_hook(std::nullopt);
}

}  // namespace

void call_on_fatal_signal(FatalSignalHook hook) {
  fatal_hook = hook;
  AddVectoredExceptionHandler(1, on_exception);
  std::signal(SIGABRT, on_abort);
}

std::string fatal_signal_text(int signal) {
  if (signal == SIGABRT) return "was ended by abort()";
  DWORD code = static_cast<DWORD>(signal);
  char number[16];
  std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(code));
  const char* name = fatal_exception_name(code);
  return "ended with exception " + std::string(number) +
         (name ? " (" + std::string(name) + ")" : "");
}

// No sanitizer runtime is built for Windows here.
void call_on_sanitizer_death(SanitizerDeathHook) {}

bool sanitizer_present() { return false; }

void call_on_exit(ExitHook hook) {
  exit_hook = hook;
  // The C runtime here has no quick_exit.
  std::atexit(on_exit_without_status);
}

}  // namespace bridle::platform
