#include "bridle/harness/execution/backtrace_text.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>

#include "bridle/platform/backtrace.hpp"

namespace bridle {
namespace {

/// Read from signal handlers: a lock-free flag, set before any case runs.
std::atomic<bool> backtraces_on{false};

/// Whether the frame's function is the harness's or the platform's own: its
/// qualified name, after any return type, starts with their namespace.
bool is_harness_frame(const platform::StackFrame& frame) {
  std::string_view name = frame.function;
  name = name.substr(0, name.find_first_of("(<"));
  if (auto space = name.rfind(' '); space != std::string_view::npos) name.remove_prefix(space + 1);
  return name.starts_with("bridle::") || name.starts_with("platform::");
}

std::string address_text(std::uintptr_t address) {
  char text[2 + 2 * sizeof address + 1];
  std::snprintf(text, sizeof text, "0x%zx", static_cast<std::size_t>(address));
  return text;
}

}  // namespace

bool backtraces_enabled() { return backtraces_on.load(std::memory_order_relaxed); }

void enable_backtraces(bool enabled) {
  if (enabled) platform::prepare_stack_capture();
  backtraces_on.store(enabled, std::memory_order_relaxed);
}

std::string backtrace_text() {
  auto frames = platform::capture_stack();
  auto first = frames.begin();
  while (first != frames.end() && is_harness_frame(*first)) ++first;
  // Captured in a signal handler: the trace starts where the signal came.
  auto signal_return = std::ranges::find_if(
      frames, [](const platform::StackFrame& frame) { return frame.signal_return; });
  if (signal_return != frames.end()) first = std::next(signal_return);
  std::string text;
  std::size_t number = 0;
  for (auto frame = first; frame != frames.end(); ++frame, ++number) {
    text += "  " + std::to_string(number) + ": ";
    text += frame->function.empty() ? address_text(frame->address) : frame->function;
    text += '\n';
    if (!frame->file.empty()) {
      text += "             at " + frame->file + ":" + std::to_string(frame->line) + "\n";
    }
  }
  return text;
}

}  // namespace bridle
