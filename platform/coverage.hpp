#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bridle::platform {

/// Writes this program's coverage counters, as an ordinary exit would
/// have, for a process about to end without one (by `_Exit`, which runs no
/// exit handler and no static destructor, where the counters are written).
/// The runtimes are found as the program was linked: gcov's (GCC's or
/// clang's `--coverage`) and LLVM's profile runtime (`-fprofile-instr-
/// generate`). In a program built without coverage it does nothing. The
/// first call of a process writes; later ones wait for it and return.
/// Not for a signal handler: the runtimes open and write files.
void write_coverage_counters();

/// The variables that keep a child's coverage files where this process's
/// go when the child works in another directory: LLVM's profile runtime
/// names its file (LLVM_PROFILE_FILE, by default default.profraw) relative
/// to the working directory, and gcov its files under a relative
/// GCOV_PREFIX. Each is made absolute from this process's working
/// directory; none is given where the program has no such runtime or the
/// name is absolute already.
std::vector<std::pair<std::string, std::string>> coverage_paths_for_child();

/// In a child just forked that goes on as a process of its own, once its
/// environment is set: LLVM's profile runtime read its file's name as the
/// program started; it reads it again from LLVM_PROFILE_FILE, so that a
/// `%p` there is this process's id and an absolute name given by
/// `coverage_paths_for_child` holds.
void name_coverage_file_after_fork();

}  // namespace bridle::platform
