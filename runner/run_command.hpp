#pragma once

#include <span>
#include <string>

namespace bridle::runner {

/// `bridle run PROGRAM...`: runs every case of already-built programs of the
/// known frameworks, in batches of each program's own processes, in parallel
/// (`--test-threads N`, `HARNESS_TEST_THREADS`, else one per logical
/// processor). Each program is recognised and listed before anything runs; a
/// program of no known framework, or one that cannot be listed, is an
/// `error: ` naming it. Prints a `test NAME ... ok|FAILED|ignored` line per
/// case as its batch settles, then the failures and a summary. Returns 0 when
/// every case passed, 101 otherwise. `arguments` are those after `run`.
/// `--ctest BUILD_DIR` adds the tests CTest registered in that tree, each
/// shown by its CTest name (`--ctest-command`, `HARNESS_CTEST_COMMAND`: the
/// ctest that lists them).
int run_command(std::span<const std::string> arguments);

}  // namespace bridle::runner
