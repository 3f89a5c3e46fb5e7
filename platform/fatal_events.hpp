#pragma once

#include <optional>
#include <string>

namespace bridle::platform {

/// Called on the thread that raised a fatal signal (SIGSEGV, SIGBUS, SIGFPE,
/// SIGILL, SIGABRT, SIGTRAP, SIGSYS; on Windows a fatal exception, by its
/// code, or SIGABRT from abort), before the process ends by it the way it would have without the
/// hook; a handler installed earlier (a sanitizer's) still runs after it.
/// It runs inside a signal handler: it may only do async-signal-safe work.
/// A thread that has overflowed its stack has no room left for it, and dies
/// without it.
using FatalSignalHook = void (*)(int signal);
void call_on_fatal_signal(FatalSignalHook hook);

/// What a fatal signal as the hook above receives it, or a signal that
/// killed a process, did, as words that follow "the process ": "was killed
/// by signal 11 (SIGSEGV)"; on Windows "ended with exception 0xC0000005
/// (access violation)" or "was ended by abort()".
std::string fatal_signal_text(int signal);

/// Called when a sanitizer has reported an error and is about to end the
/// process, on the thread that met the error; in a build without one, never.
using SanitizerDeathHook = void (*)();
void call_on_sanitizer_death(SanitizerDeathHook hook);

/// Whether a sanitizer runtime is in the process. Not every sanitizer calls
/// the hook above before it ends the process.
bool sanitizer_present();

/// Called when the process is ending by `exit` (with its status) or
/// `quick_exit` (without one, where the system does not tell), on the thread
/// that ends it, before the rest of the exit runs.
using ExitHook = void (*)(std::optional<int> status);
void call_on_exit(ExitHook hook);

}  // namespace bridle::platform
