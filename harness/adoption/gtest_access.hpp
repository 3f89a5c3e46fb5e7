#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace testing::internal {
class UntypedFunctionMockerBase;
}  // namespace testing::internal

// The few steps of GoogleTest's own runner that the adoption takes over one
// case at a time. GoogleTest keeps them private to its runner; they are
// reached here, and only here, for the GoogleTest versions the adoption
// supports.

namespace bridle::adoption {

/// Runs one test as GoogleTest's runner does: makes the fixture, calls
/// SetUp, the body and TearDown, and records every part result in the
/// test's own result while the test counts as GoogleTest's current test.
void run_test_as_googletest_does(testing::TestSuite& suite, testing::TestInfo& test);

/// Forgets what an earlier run of the test recorded.
void clear_test_result(const testing::TestInfo& test);

/// Records in GoogleTest's books that the test ran (in another process)
/// and, unless null, the part result that tells how it ended: its counts
/// and verdicts then say what the run found.
void record_result_elsewhere(testing::TestSuite& suite, testing::TestInfo& test,
                             const testing::TestPartResult* part);

/// Calls the suite's SetUpTestSuite (or TearDownTestSuite) while the suite
/// counts as GoogleTest's current one, so that a failure there is recorded
/// in the suite's own result; an exception it throws is recorded as one.
void set_up_test_suite(testing::TestSuite& suite);
void tear_down_test_suite(testing::TestSuite& suite);
/// Forgets what the suite's set-up and tear-down recorded.
void clear_suite_result(const testing::TestSuite& suite);

/// The program's test environments, in the order they were added.
const std::vector<testing::Environment*>& test_environments();
/// Forgets what failed outside every test and suite (an environment).
void clear_program_result();

/// Adds a part result to the program's own result, outside every test.
void add_to_program_result(const testing::TestPartResult& part);

/// The reporter every thread's failures go to unless the thread has one
/// of its own; and the one to use from now on.
testing::TestPartResultReporterInterface* global_part_result_reporter();
void set_global_part_result_reporter(testing::TestPartResultReporterInterface* reporter);

/// Whether GoogleTest's runner runs a test or a suite's step now, which a
/// failure from any thread then goes to. Asked while GoogleTest reports a
/// failure, under the lock its public accessors take.
bool googletest_runs_a_test_or_suite();

/// Makes `UnitTest::random_seed()` say the seed the run shuffles with.
void set_random_seed(int seed);

/// Leaves GoogleTest's suites and tests to the end of the process, which
/// comes next, instead of its freeing them one by one as it ends: after
/// workers were forked, that would write to every page they shared, at a
/// page fault each (a millisecond for 10,000 tests). Its environments and
/// listeners still end as GoogleTest ends them.
void leave_tests_to_process_end();

/// Turns on GoogleTest's own handling of exceptions in fixtures and bodies
/// when its flag asks for it (as its runner does when it starts), and the
/// adoption's own for the steps it calls.
void use_exception_flag();

/// Makes the test's fixture object, as its factory does.
testing::Test* make_fixture(const testing::TestInfo& test);
/// The fixture's own steps, each alone: what GoogleTest's runner calls in
/// turn, for a test run apart from it.
void call_set_up(testing::Test& fixture);
void call_test_body(testing::Test& fixture);
void call_tear_down(testing::Test& fixture);

/// Makes a death test fail at once with `reason` where `refuses` says so
/// as it starts: on a thread that runs a case beside others, from which
/// none can be started afresh.
void refuse_death_tests_where(std::string reason, bool (*refuses)());

/// gMock's registry of live mocks, as gmock-spec-builders.cc defines it: a
/// map from each mock to its state, the registry's only member.
struct GmockMockState {
  const char* first_used_file;
  int first_used_line;
  std::string first_used_test_suite;
  std::string first_used_test;
  bool leakable;
  std::set<testing::internal::UntypedFunctionMockerBase*> function_mockers;
};
using GmockMockStates = std::map<const void*, GmockMockState>;

/// The program's registry, found by its name in the program's symbol
/// table; null where the program has none (stripped, or Windows) or does
/// not link gMock. Read it under gMock's lock.
const GmockMockStates* gmock_mock_states();

/// Calls `locked` holding gMock's own lock, which guards its registry of
/// live mocks.
void under_gmock_lock(const std::function<void()>& locked);

/// What --gtest_output asks for ("xml", "json" or nothing) and the file it
/// names, as GoogleTest reads the flag.
std::string googletest_output_format();
std::string googletest_output_file();

/// GoogleTest's clock, and a time on it as its reports write one.
std::int64_t googletest_time_ms();
std::string googletest_iso8601(std::int64_t ms);

/// Whether `name` matches `pattern` as --gtest_filter reads its patterns:
/// `*` and `?`, several patterns separated by `:`.
bool name_matches(const std::string& name, const std::string& pattern);

/// Whether the test passes GoogleTest's --gtest_filter.
bool filter_matches(const char* suite_name, const char* test_name);

}  // namespace bridle::adoption
