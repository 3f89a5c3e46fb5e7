#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bridle::platform {

/// One frame of a thread's stack.
struct StackFrame {
  std::uintptr_t address = 0;
  /// The function's name, demangled; empty when unknown.
  std::string function;
  /// The source file and line; empty and 0 when the build has no debug
  /// information for the frame.
  std::string file;
  int line = 0;
  /// The code the kernel returns through from a signal handler: the frames
  /// before it are the handler's, the frame after it is where the signal
  /// came.
  bool signal_return = false;
};

/// The calling thread's stack, innermost frame first, this function's own
/// frame left out. Names, files and lines come from the program's symbols and
/// debug information, where the platform can read them (see the README);
/// elsewhere only addresses.
std::vector<StackFrame> capture_stack();

/// Loads what `capture_stack` reads names with, where it is loaded on first
/// use: a first capture from a signal handler then need not load it there.
void prepare_stack_capture();

}  // namespace bridle::platform
