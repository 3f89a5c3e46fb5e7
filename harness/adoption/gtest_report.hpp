#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "bridle/harness/adoption/gtest_cases.hpp"
#include "bridle/harness/adoption/gtest_document.hpp"
#include "bridle/harness/execution/run_state.hpp"
#include "bridle/harness/run/front_end_options.hpp"

namespace bridle::adoption {

/// Attaches to the result of the case running on this thread what
/// GoogleTest recorded of its test, for the documents of the process that
/// writes them: from the test's own result where GoogleTest's runner ran
/// it, else from the parts the case saw reported, its start and its time.
/// Nothing where the run writes no document.
void attach_googletest_record(const testing::TestSuite& suite, const testing::TestResult& result);
///
/// A test beside others has no properties here: GoogleTest keeps one
/// current test and suite for every thread, and what a test there records
/// goes to the program, or to a suite another thread is setting up.
void attach_googletest_record(std::int64_t start_ms, std::int64_t elapsed_ms,
                              const std::vector<testing::TestPartResult>& parts);

/// GoogleTest's clock: milliseconds since the epoch.
std::int64_t googletest_now_ms();

/// Makes the report file `--gtest_output` asks for GoogleTest's own
/// document of the run (XML or JSON, by its format): at the path GoogleTest
/// would write it, in a directory created as GoogleTest creates it, with
/// the tests of `table`, which outlives the run. An error text says which
/// directory cannot be made.
std::expected<void, std::string> write_googletest_document(ReportFileRequest& request,
                                                           const AdoptedTable& table);

}  // namespace bridle::adoption
