// The misbehaving cases that take Win32 calls: a kill from outside.
#include <windows.h>

#include "bridle/harness/registry.hpp"

// What a kill from outside (Task Manager, a CI runner's timeout) does to the
// worker, done by the case itself: nothing in the worker hears it.
BRIDLE_CASE(bad_terminated_from_outside) { TerminateProcess(GetCurrentProcess(), 9); }
