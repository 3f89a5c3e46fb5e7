#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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
// - LLVM's profile runtime's writer, which its exit handler calls, and its
//   setter of the file's name, beside it.
extern "C" void __gcov_dump() __attribute__((weak));
extern "C" void __gcov_exit() __attribute__((weak));
extern "C" int __llvm_profile_write_file() __attribute__((weak));
extern "C" void __llvm_profile_set_filename(const char* name) __attribute__((weak));

namespace bridle::platform {
namespace {

constexpr const char* kLlvmFile = "LLVM_PROFILE_FILE";
constexpr const char* kLlvmDefaultFile = "default.profraw";
constexpr const char* kGcovPrefix = "GCOV_PREFIX";

bool gcov_present() { return __gcov_dump != nullptr || __gcov_exit != nullptr; }
bool llvm_present() { return __llvm_profile_write_file != nullptr; }

void write_present_counters() {
  if (__gcov_dump != nullptr) {
    __gcov_dump();
  } else if (__gcov_exit != nullptr) {
    __gcov_exit();
  }
  if (llvm_present()) (void)__llvm_profile_write_file();
}

}  // namespace

void write_coverage_counters() {
  if (!gcov_present() && !llvm_present()) return;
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

std::vector<std::pair<std::string, std::string>> coverage_paths_for_child() {
  std::vector<std::pair<std::string, std::string>> paths;
  auto add_absolute = [&](const char* variable, const char* otherwise) {
    const char* value = std::getenv(variable);
    if (value == nullptr) value = otherwise;
    if (value == nullptr || *value == '\0' || std::filesystem::path(value).is_absolute()) return;
    std::error_code failed;
    const auto here = std::filesystem::current_path(failed);
    if (!failed) paths.emplace_back(variable, (here / value).string());
  };
  if (llvm_present()) add_absolute(kLlvmFile, kLlvmDefaultFile);
  if (gcov_present()) add_absolute(kGcovPrefix, nullptr);
  return paths;
}

void name_coverage_file_after_fork() {
  if (__llvm_profile_set_filename == nullptr) return;
  if (const char* name = std::getenv(kLlvmFile)) __llvm_profile_set_filename(name);
}

}  // namespace bridle::platform
