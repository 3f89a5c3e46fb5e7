// A program runs its shard of the selection, as HARNESS_PARTITION or a test
// runner's variables (Bazel's, GoogleTest's) ask.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/program_run.hpp"

namespace {

using end_to_end::run_program;

// Fifteen cases: alone, free_0 to free_7, member_0 to member_5.
const std::string kSuite = GROUP_SUITE_PATH;

// Builds the plain text of a whole listing. The names must each end in a newline, so that the one
// added here leaves an empty line before the totals.
std::string listing(const std::string& names, std::size_t count) {
  return names + "\n" + std::to_string(count) + " tests, 0 benchmarks\n";
}

// HARNESS_PARTITION counts shards from one, and a slice deals the cases in turn. Of positions 0 to
// 14, slice:1/3 takes 0, 3, 6, 9 and 12: alone, free_2, free_5, member_0 and member_3.
TEST(Sharding, ListsTheShardsShare) {
  auto first = run_program(kSuite, {"--list"}, {{"HARNESS_PARTITION", "slice:1/3"}});
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(first.out, listing("alone: test\nfree_2: test\nfree_5: test\nmember_0: test\n"
                               "member_3: test\n",
                               5));
  // A filter narrows the selection first; the slice deals what is left.
  auto filtered = run_program(kSuite, {"--list", "member_"}, {{"HARNESS_PARTITION", "slice:2/2"}});
  // Six member_ cases are left by the filter, and the second of two slices takes positions 1, 3
  // and 5 among those six, not among all fifteen.
  EXPECT_EQ(filtered.out, listing("member_1: test\nmember_3: test\nmember_5: test\n", 3));
}

// Discovery sets the partition aside. Fifteen newlines also mean one line per case and no totals,
// since the empty line and the count would bring it to seventeen.
TEST(Sharding, DiscoveryListsEveryCase) {
  auto discovery = run_program(kSuite, {"--list"},
                               {{"HARNESS_PARTITION", "slice:1/3"}, {"HARNESS_DISCOVERY", "1"}});
  EXPECT_EQ(discovery.exit_code, 0);
  EXPECT_EQ(std::count(discovery.out.begin(), discovery.out.end(), '\n'), 15) << discovery.out;
}

// Bazel's index counts from zero, so index 2 of 3 takes positions 2, 5, 8, 11 and 14. The other
// ten appear only in the filtered out count. One thread keeps the order of the lines fixed for the
// exact comparison.
TEST(Sharding, OtherShardsCasesCountAsFilteredOut) {
  auto run = run_program(kSuite, {"--test-threads", "1"},
                         {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "2"}});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out,
            "\nrunning 5 tests\ntest free_1 ... ok\ntest free_4 ... ok\ntest free_7 ... ok\n"
            "test member_2 ... ok\ntest member_5 ... ok\n\ntest result: ok. 5 passed; 0 failed; "
            "0 ignored; 0 measured; 10 filtered out; finished in T\n\n");
}

TEST(Sharding, BazelsStatusFileAndFilter) {
  const auto status =
      std::filesystem::temp_directory_path() /
      ("sharding_status_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // A file left by an earlier run would satisfy the existence check below even if the program
  // never made one.
  std::filesystem::remove(status);
  // The filter leaves eight free_ cases and shard 0 of 2 takes every other one from free_0. The
  // status file has to appear even though the program only lists.
  auto run = run_program(kSuite, {"--list"},
                         {{"TEST_TOTAL_SHARDS", "2"},
                          {"TEST_SHARD_INDEX", "0"},
                          {"TEST_SHARD_STATUS_FILE", status.string()},
                          {"TESTBRIDGE_TEST_ONLY", "free_"}});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, listing("free_0: test\nfree_2: test\nfree_4: test\nfree_6: test\n", 4));
  EXPECT_TRUE(std::filesystem::exists(status));
  std::filesystem::remove(status);
}

// The two settings would pick different cases: slice:4/4 takes positions 3 and 7 of the eight
// free_ cases, while Bazel's shard 0 of 2 would take 0, 2, 4 and 6. The listing therefore shows
// which one was used.
TEST(Sharding, HarnessPartitionWinsOverBazels) {
  auto run = run_program(
      kSuite, {"--list", "free_"},
      {{"HARNESS_PARTITION", "slice:4/4"}, {"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "0"}});
  EXPECT_EQ(run.out, listing("free_3: test\nfree_7: test\n", 2));
}

TEST(Sharding, BadValuesStopTheRun) {
  const std::pair<end_to_end::Environment, std::string> rows[] = {
      {{{"HARNESS_PARTITION", "slice:0/2"}},
       "error: HARNESS_PARTITION is `slice:0/2`, should be `hash:K/N`, `slice:K/N` or `order:K/N` "
       "with 1 <= K "
       "<= N\n"},
      {{{"GTEST_TOTAL_SHARDS", "2"}, {"GTEST_SHARD_INDEX", "2"}},
       "error: GTEST_SHARD_INDEX is `2`, should be a shard index from 0 to 1 (GTEST_TOTAL_SHARDS "
       "is 2)\n"},
  };
  for (const auto& [environment, error] : rows) {
    auto run = run_program(kSuite, {}, environment);
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, error);
  }
}

}  // namespace
