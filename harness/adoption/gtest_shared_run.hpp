#pragma once

#include <string>
#include <string_view>

#include "bridle/harness/adoption/gtest_cases.hpp"

namespace bridle::adoption {

/// The suites may share a process: their cases run on threads side by
/// side, each apart from GoogleTest's runner, which keeps one test at a
/// time. Death tests then fail at once, saying why.
void share_process();
/// Only the test suites whose names match `pattern` (as --gtest_filter
/// reads its patterns, without test names: `Parser*:Math`) may share a
/// process; the others' cases still run one at a time with nothing beside
/// them. Asked once the program's tests are registered.
void share_suites(const std::string& pattern);
/// Whether the cases of the suite named so run beside others.
bool suite_shares_process(std::string_view suite_name);
/// Whether any suite does.
bool some_suites_share_process();
/// Whether every suite does (share_process()).
bool every_suite_shares_process();

/// Runs the adopted test on the calling thread, beside others: its fixture
/// made and its steps called in GoogleTest's order, every part result on
/// this thread printed into the case's output and kept for its verdict.
/// The environments and each suite are set up once in the process, before
/// the first case that needs them.
void run_adopted_case_beside_others(const AdoptedTest& adopted);

/// Tears down every suite set up here for cases run beside others, in the
/// reverse order of their set-up; says whether a tear-down failed, as it
/// says on standard error.
bool tear_down_shared_suites();

}  // namespace bridle::adoption
