#pragma once

#include "bridle/harness/drivers/framework_driver.hpp"

namespace bridle {

/// doctest 2.4 and 2.5. Options are given with their `dt-` prefix, which
/// every doctest program takes, also one whose own main reads unprefixed
/// options. Batches are selected by position (`--dt-first`, `--dt-last`): a
/// doctest filter is a case-insensitive wildcard that cannot escape `*` or
/// `?`, and names repeat across files and suites.
const FrameworkDriver& doctest_driver();

}  // namespace bridle
