#pragma once

namespace bench {

/// Prints the adoption's tables: 10,000 trivial GoogleTest tests in 100
/// suites, adopted in two worker processes against the native binary's
/// serial run, then with a null write among them; and GoogleTest's samples
/// both ways. Each figure is the median of `runs` paired runs.
void report_adoption(int runs);

/// Prints how long an adopted suite run with --gtest_fail_fast takes with
/// two and four worker processes against one, its failing test failing
/// while the other workers run tests that would sleep for seconds.
void report_fail_fast(int runs);

}  // namespace bench
