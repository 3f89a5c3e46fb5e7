#pragma once

namespace bridle::adoption {

/// RUN_ALL_TESTS() for the adoption's own `main` (gtest_main, gmock_main),
/// which ends the program with the run's status: nothing asks GoogleTest's
/// `UnitTest` afterwards, so the run's results are not written into its
/// books, as run_all_tests() writes them for a suite's own main.
int run_all_tests_then_end();

}  // namespace bridle::adoption
