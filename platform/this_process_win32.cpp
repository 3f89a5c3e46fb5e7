#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "bridle/platform/interrupt.hpp"
#include "bridle/platform/this_process.hpp"

namespace bridle::platform {

// After a run with several workers, the exit handlers now and then never
// returned: libstdc++ deletes its thread key there, and winpthreads' lock
// for keys waited forever (under Wine with four workers, about one run in
// twenty). Nothing the process holds needs them: files are closed and
// children reaped by then.
void end_this_process(int status) {
  hold_if_interrupted();
  std::cout.flush();
  std::cerr.flush();
  std::clog.flush();
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  std::_Exit(status);
}

}  // namespace bridle::platform
