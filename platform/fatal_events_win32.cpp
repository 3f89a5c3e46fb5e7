#include "bridle/platform/fatal_events.hpp"

namespace platform {

// Windows runs every case in one process for now: nothing supervises it.
void call_on_fatal_signal(FatalSignalHook) {}

void call_on_sanitizer_death(SanitizerDeathHook) {}

bool sanitizer_present() { return false; }

void call_on_exit(ExitHook) {}

}  // namespace platform
