#pragma once

#include <span>
#include <string>

namespace bridle::runner {

/// `bridle run --ctest BUILD_DIR [PROGRAM...]`: runs the tests CTest
/// registered in that tree, each shown by its CTest name, the per-case tests
/// of a discovered program as one run of its cases and every other test
/// whole, by CTest's reading of its status (`--ctest-command`,
/// `HARNESS_CTEST_COMMAND`: the ctest that lists them). It runs them in its
/// own batches, not yet through Bridle's run loop: no filters, formats or
/// retries. Returns 0 when every test passed, 101 otherwise.
int ctest_command(std::span<const std::string> arguments);

/// Whether the arguments after `run` ask for a CTest tree.
bool asks_for_ctest(std::span<const std::string> arguments);

}  // namespace bridle::runner
