#pragma once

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

}  // namespace bridle::platform
