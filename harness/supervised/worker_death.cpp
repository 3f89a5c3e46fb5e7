/*
 * Puts into one sentence how a worker process ended while a case ran. The evidence is tried in
 * order: the supervisor's own deadline kill, then the last words from the worker's journal, then
 * the bare process end.
 */
#include "bridle/harness/supervised/worker_death.hpp"

#include <cstdio>

#include "bridle/harness/text/duration.hpp"
#include "bridle/platform/fatal_events.hpp"

namespace bridle {
namespace {

/// An exit code as it is written where it comes from: status codes such as
/// 0xC0000005 in hexadecimal.
std::string exit_code_text(int code) {
  // A code with its top bit set is a negative int: -1073741819, cast to unsigned, prints as
  // 0xC0000005.
  if (code >= 0) return std::to_string(code);
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned int>(code));
  return text;
}

std::string seconds_text(std::chrono::nanoseconds duration) {
  return seconds_number_text(Duration::from_chrono(duration));
}

}  // namespace

std::string death_message(const WorkerDeath& death) {
  using Kind = worker_journal::LastWords::Kind;
  // Comes first because the supervisor's kill could otherwise read as a signal the case caused.
  if (death.killed_at_deadline) {
    return "the process ran past a deadline of " + seconds_text(*death.killed_at_deadline) +
           "s (HARNESS_CASE_TIMEOUT) and was killed while this case ran";
  }
  if (death.last_words && death.last_words->kind == Kind::sanitizer) {
    return "a sanitizer reported an error while this case ran and ended the process (its report "
           "is on standard error)";
  }
  int signal = death.end.signal;
  std::optional<int> status = death.end.exit_status;
  if (death.last_words && death.last_words->kind == Kind::signal && death.last_words->number) {
    signal = *death.last_words->number;
  }
  // Clearing the signal keeps the signal branch below from taking a told exit. When the journal
  // gives no number, the status from the process end stands.
  if (death.last_words && death.last_words->kind == Kind::exit) {
    signal = 0;
    if (death.last_words->number) status = death.last_words->number;
  }
  if (signal != 0)
    return "the process " + platform::fatal_signal_text(signal) + " while this case ran";
  if (!death.last_words && !death.end.status_means_an_exit) {
    return "the process ended with exit code " + exit_code_text(status.value_or(-1)) +
           " while this case ran, and did not say how (it may have called _exit, been killed "
           "from outside, or overflowed its stack)";
  }
  // The default of 0 sends a missing status past this branch, so the dereference below always
  // finds a value.
  if (!death.last_words && status.value_or(0) != 0 && platform::sanitizer_present()) {
    return "the process ended with exit status " + std::to_string(*status) +
           " while this case ran (a sanitizer's report may be on standard error)";
  }
  return "the case ended the process with exit status " + std::to_string(status.value_or(-1));
}

// Ends in a newline, unlike death_message, because it is shown as case output.
std::string deadline_text(std::chrono::nanoseconds case_timeout) {
  return "the case ran past its deadline of " + seconds_text(case_timeout) +
         "s (HARNESS_CASE_TIMEOUT) and was killed\n";
}

}  // namespace bridle
