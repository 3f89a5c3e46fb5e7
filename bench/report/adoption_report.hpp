#pragma once

namespace bench {

/// Prints the adoption's tables: 10,000 trivial GoogleTest tests in 100
/// suites, adopted in two worker processes against the native binary's
/// serial run, then with a null write among them; and GoogleTest's samples
/// both ways. Each figure is the median of `runs` paired runs.
void report_adoption(int runs);

}  // namespace bench
