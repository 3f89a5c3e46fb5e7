#pragma once

#include <string>

#include "bridle/harness/execution/run_state.hpp"

namespace bridle {

/// A measured benchmark's figures as its result line shows them:
/// "bench:       1,234 ns/iter (+/- 56)". Times from 100 ns on are whole
/// nanoseconds with thousands separators, shorter ones keep two decimals.
std::string bench_figures_text(const Measurement& measurement);

/// Nanoseconds for a JSON event: rounded to hundredths, never an exponent.
std::string nanoseconds_number_text(double nanoseconds);

}  // namespace bridle
