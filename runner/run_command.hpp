#pragma once

#include <span>
#include <string>

namespace bridle::runner {

/// `bridle run [OPTIONS] PROGRAM... [FILTER...]`: runs every case of
/// already-built programs of the known frameworks through Bridle's run loop,
/// with everything a Bridle program's command line and variables give
/// (filters, --list, formats, shuffle, partitions, retries, repeats,
/// --fail-fast, XML_OUTPUT_FILE), in batches of each program's own
/// processes, in parallel (`--test-threads N`, `HARNESS_TEST_THREADS`, else
/// one per logical processor). A free argument that names a file is a
/// program, any other a filter. Each program is recognised and listed before
/// anything runs; a program of no known framework, or one that cannot be
/// listed, is an `error: ` naming it. Returns 0 when every case passed, 101
/// otherwise. `arguments` are those after `run`. With `--ctest BUILD_DIR`
/// the run also holds the tests CTest registered in that tree
/// (`ctest_programs`), in the same run, with the same options, and the
/// programs are then optional.
int run_command(std::span<const std::string> arguments);

}  // namespace bridle::runner
