#pragma once

// Internal to the POSIX sources: libraries of the system opened the first
// time they are needed. Each library a program is linked with is loaded and
// relocated before main, at every start of every run: the debug information
// reader and terminfo, with what they pull in, cost a program that needs
// neither (no backtrace asked for, no terminal) about a fifth of a small
// run's time.

#include <dlfcn.h>

namespace bridle::platform {

/// The library, by the name its package installs it under (its soname);
/// nothing where it is not installed.
inline void* open_system_library(const char* soname) {
  return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

/// Points `function` at the library's function of that name; says whether
/// the library has one.
template <class Function>
bool find_function(void* library, const char* name, Function*& function) {
  function = reinterpret_cast<Function*>(::dlsym(library, name));
  return function != nullptr;
}

}  // namespace bridle::platform
