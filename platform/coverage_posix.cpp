#include <unistd.h>

#include <mutex>

#include "bridle/platform/coverage.hpp"

// Defined only in a program linked with a coverage runtime; null elsewhere.
// Weak references pull nothing out of a runtime's archive, so only what
// the instrumented code itself brought in is found:
// - gcov's public dump, in clang's runtime always and in GCC's when the
//   program calls it itself;
// - otherwise in GCC's runtime the function the destructor of every
//   instrumented object calls at exit, which writes the counters of the
//   executable those objects make up;
// - LLVM's profile runtime's writer, which its exit handler calls.
extern "C" void __gcov_dump() __attribute__((weak));
extern "C" void __gcov_exit() __attribute__((weak));
extern "C" int __llvm_profile_write_file() __attribute__((weak));

namespace bridle::platform {
namespace {

void write_present_counters() {
  if (__gcov_dump != nullptr) {
    __gcov_dump();
  } else if (__gcov_exit != nullptr) {
    __gcov_exit();
  }
  if (__llvm_profile_write_file != nullptr) (void)__llvm_profile_write_file();
}

}  // namespace

void write_coverage_counters() {
  if (__gcov_dump == nullptr && __gcov_exit == nullptr && __llvm_profile_write_file == nullptr) {
    return;
  }
  // Twice would count twice, or unlink gcov's list twice; by two threads at
  // once (a case ending the process as its worker ends) would tear the
  // files. A child forked after a write writes its own.
  static std::mutex writing;
  static pid_t written_by = 0;
  std::scoped_lock lock(writing);
  if (written_by == ::getpid()) return;
  written_by = ::getpid();
  write_present_counters();
}

}  // namespace bridle::platform
