#include <windows.h>

#include "bridle/platform/backtrace.hpp"

namespace bridle::platform {

void prepare_stack_capture() {}

// The MinGW build carries no reader for its debug information: addresses only.
std::vector<StackFrame> capture_stack() {
  void* addresses[62];
  USHORT count = CaptureStackBackTrace(1, 62, addresses, nullptr);
  std::vector<StackFrame> frames;
  for (USHORT i = 0; i < count; ++i) {
    frames.push_back({reinterpret_cast<std::uintptr_t>(addresses[i]), {}, {}, 0, false});
  }
  return frames;
}

}  // namespace bridle::platform
