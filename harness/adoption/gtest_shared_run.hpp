#pragma once

#include "bridle/harness/adoption/gtest_cases.hpp"

namespace bridle::adoption {

/// The suites may share a process: their cases run on threads side by
/// side, each apart from GoogleTest's runner, which keeps one test at a
/// time. Death tests then fail at once, saying why.
void share_process();
bool process_is_shared();

/// Runs the adopted test on the calling thread, beside others: its fixture
/// made and its steps called in GoogleTest's order, every part result on
/// this thread printed into the case's output and kept for its verdict.
/// The environments and each suite are set up once in the process, before
/// the first case that needs them.
void run_adopted_case_beside_others(const AdoptedTest& adopted);

/// Tears down every suite set up here, then the environments, in the
/// reverse order of their set-up.
void finish_shared_process();

}  // namespace bridle::adoption
