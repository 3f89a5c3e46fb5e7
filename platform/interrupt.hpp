#pragma once

namespace bridle::platform {

/// Which requests to end the process are handled: an interrupt and a
/// termination request (SIGINT, SIGTERM; on Windows Ctrl+C, Ctrl+Break and
/// the console closing) always; with `hangup_and_quit` also SIGHUP and
/// SIGQUIT; with `every_ending_signal` also SIGALRM, SIGUSR1 and SIGUSR2, for
/// a process that runs no code of its cases.
enum class InterruptSignals { basic, hangup_and_quit, every_ending_signal };

/// From now on a request of `signals` calls `cleanup` on a thread of its own, then ends the process
/// the way the request would have ended it without a handler, so that a shell or a CI runner sees
/// an interrupted program. A request this process was started to ignore stays ignored. Call it
/// before starting any thread; calls after the first do nothing.
void end_process_on_interrupt(void (*cleanup)(),
                              InterruptSignals signals = InterruptSignals::basic);

/// Once an interrupt is being handled, stops the calling thread for good: the
/// process is about to end, and nothing more is to be written or reported.
/// The writes to the standard streams call it, and so does the process's
/// exit, so that the program ends by the interrupt and not by
/// finishing the run that the cleanup cut short.
void hold_if_interrupted();

namespace interruption {
/// Marks the start of an interrupt's handling; for the platform's own handlers.
void begin();
}  // namespace interruption

}  // namespace bridle::platform
