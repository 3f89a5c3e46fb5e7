#include "bridle/harness/execution/in_process_guard.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bridle/harness/execution/case_on_thread.hpp"
#include "bridle/platform/coverage.hpp"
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
  return case_on_thread();
}

void on_exit(std::optional<int> status) {
  const CaseDescriptor* running = case_of_this_thread();
  if (running == nullptr) return;
  std::string how = status ? "with exit status " + std::to_string(*status) : "by quick_exit";
  std::fflush(nullptr);
  (void)platform::write_all(platform::StdStream::error,
                            "\nerror: the case " + std::string(running->name) +
                                " ended the process " + how + " before the run was over\n");
  // The rest of an exit would destroy what other cases still use; the
  // coverage counters it would write are written here. A quick_exit writes
  // none, nor does this.
  if (status) platform::write_coverage_counters();
  std::_Exit(kFailure);
}

void on_fatal_signal(int signal) {
  const CaseDescriptor* running = case_of_this_thread();
  if (running == nullptr) return;
  // Built in place, without allocating: this runs in a signal handler.
  char number[12];
  const char* number_end = std::to_chars(number, number + sizeof number, signal).ptr;
  char line[512];
  std::size_t size = 0;
  for (std::string_view piece :
       {std::string_view("\nerror: the case "), running->name,
        std::string_view(" raised fatal signal "), std::string_view(number, number_end),
        std::string_view(", which ends the process\n")}) {
    for (char c : piece) {
      if (size < sizeof line) line[size++] = c;
    }
  }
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
