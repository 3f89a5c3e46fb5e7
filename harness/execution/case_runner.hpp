#pragma once

#include <memory>
#include <optional>

#include "bridle/harness/execution/result_queue.hpp"
#include "bridle/harness/settings/settings.hpp"
#include "bridle/platform/thread.hpp"

namespace bridle {

/// The stack size of a case's thread: 2 MiB unless the settings give another
/// number of bytes, and never below 512 KiB.
std::size_t case_stack_size(const Settings& settings);

/// Starts a case on a worker thread named after it, with its printing
/// captured unless capture is off, and returns the thread. The completed case
/// arrives through `results`. An ignored case (or any case when cases are not
/// run) is completed at once without a thread; a case whose thread the system
/// refuses for now runs on the calling thread. Any other refusal is a
/// harness-level abort.
std::optional<platform::Thread> start_case(std::shared_ptr<const Settings> settings,
                                           const CaseDescriptor& descriptor,
                                           std::shared_ptr<ResultQueue> results);

/// Runs a case on the calling thread, under the case's name, as its own
/// thread would: what a worker does that runs its cases one after another.
/// An ignored case (or any case when cases are not run) is completed at once.
CompletedCase run_case_here(const Settings& settings, const CaseDescriptor& descriptor);

/// Waits for the case's thread to end. A thread that aborted after handing
/// back a passing case turns that case into a failure.
void finish_case(std::optional<platform::Thread>& thread, CompletedCase& completed);

/// Runs a case body on the calling thread and judges its outcome; what a
/// worker thread does.
CompletedCase run_case_body(const Settings& settings, const CaseDescriptor& descriptor);

}  // namespace bridle
