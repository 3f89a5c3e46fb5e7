#include "bridle/harness/in_process_guard.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bridle/harness/worker_journal.hpp"
#include "bridle/platform/fatal_events.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/terminal.hpp"

namespace bridle {
namespace {

constexpr int kFailure = 101;

/// The harness's own process: a child a case forks ends as it likes.
unsigned long guarded_process = 0;

const CaseDescriptor* case_of_this_thread() {
  if (platform::current_process_id() != guarded_process) return nullptr;
  return worker_journal::case_on_thread();
}

void on_exit(std::optional<int> status) {
  const CaseDescriptor* running = case_of_this_thread();
  if (running == nullptr) return;
  std::string how = status ? "with exit status " + std::to_string(*status) : "by quick_exit";
  std::fflush(nullptr);
  (void)platform::write_all(platform::StdStream::error,
                            "\nerror: the case " + std::string(running->name) +
                                " ended the process " + how + " before the run was over\n");
  // The rest of an exit would destroy what other cases still use.
  std::_Exit(kFailure);
}

/// Appends a number's digits without allocating: this runs in a signal
/// handler.
std::size_t put_number(char* into, std::size_t at, std::size_t room, int number) {
  char digits[12];
  std::size_t count = 0;
  unsigned value = static_cast<unsigned>(number);
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && count < sizeof digits);
  while (count > 0 && at < room) into[at++] = digits[--count];
  return at;
}

std::size_t put_text(char* into, std::size_t at, std::size_t room, std::string_view text) {
  for (char c : text) {
    if (at < room) into[at++] = c;
  }
  return at;
}

void on_fatal_signal(int signal) {
  const CaseDescriptor* running = case_of_this_thread();
  if (running == nullptr) return;
  char line[512];
  std::size_t size = put_text(line, 0, sizeof line, "\nerror: the case ");
  size = put_text(line, size, sizeof line, running->name);
  size = put_text(line, size, sizeof line, " raised fatal signal ");
  size = put_number(line, size, sizeof line, signal);
  size = put_text(line, size, sizeof line, ", which ends the process\n");
  // A write and nothing more: safe in a handler.
  (void)platform::write_all(platform::StdStream::error, {line, size});
}

}  // namespace

void guard_in_process_run() {
  guarded_process = platform::current_process_id();
  platform::call_on_exit(on_exit);
  platform::call_on_fatal_signal(on_fatal_signal);
}

}  // namespace bridle
