#pragma once

namespace bench {

/// `bridle run` on unchanged programs of GoogleTest, doctest and Catch2
/// against each program's own serial run, beside `ctest -j2` over the same
/// cases as each framework's CMake discovery registers them.
void report_bridle_run(int runs);

}  // namespace bench
