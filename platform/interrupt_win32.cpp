#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "bridle/platform/interrupt.hpp"

namespace bridle::platform {
namespace {

std::atomic<void (*)()> registered_cleanup{nullptr};

// The system calls this on a thread of its own.
BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      interruption::begin();
      if (auto cleanup = registered_cleanup.load()) cleanup();
      // The status the default handler ends a process with.
      ExitProcess(STATUS_CONTROL_C_EXIT);
    default:
      return FALSE;
  }
}

}  // namespace

// The console has no other requests than those of the basic set.
void end_process_on_interrupt(void (*cleanup)(), InterruptSignals) {
  void (*none)() = nullptr;
  if (!registered_cleanup.compare_exchange_strong(none, cleanup)) return;
  std::atexit(hold_if_interrupted);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace bridle::platform
