// Cases of one group never overlap, and an exclusive case runs alone, in any
// order and with as many workers as asked; the same cases without those marks
// do overlap, which shows that the suite would see it.
#include <gtest/gtest.h>

#include "tests/program_run.hpp"

namespace {

using end_to_end::run_program;
using end_to_end::unstable_run;

const std::string kGrouped = GROUP_SUITE_PATH;
const std::string kUngrouped = UNGROUPED_SUITE_PATH;

// Four workers, in the order the seed gives.
std::vector<std::string> shuffled_by(int seed) {
  return {"--test-threads", "4", "--shuffle-seed", std::to_string(seed)};
}

TEST(Groups, NoMembersOverlapInShuffledRuns) {
  for (int seed = 1; seed <= 200; ++seed) {
    auto run = unstable_run(kGrouped, shuffled_by(seed));
    ASSERT_EQ(run.exit_code, 0) << "seed " << seed << "\n" << run.out << run.err;
    ASSERT_NE(run.out.find("test result: ok. 15 passed; 0 failed;"), std::string::npos) << run.out;
    ASSERT_NE(run.out.find("shuffle seed: " + std::to_string(seed)), std::string::npos) << run.out;
  }
}

TEST(Groups, NoMembersOverlapInOneProcess) {
  for (int seed = 1; seed <= 20; ++seed) {
    auto run = unstable_run(kGrouped, shuffled_by(seed), {{"HARNESS_ISOLATE", "0"}});
    ASSERT_EQ(run.exit_code, 0) << "seed " << seed << "\n" << run.out << run.err;
  }
}

TEST(Groups, TheSameCasesOverlapWithoutTheirMarks) {
  int members_met = 0;
  int exclusive_met = 0;
  for (int seed = 1; seed <= 10; ++seed) {
    auto run = unstable_run(kUngrouped, shuffled_by(seed));
    if (run.out.find("another member of the group ran at the same time") != std::string::npos)
      ++members_met;
    if (run.out.find("another case ran beside the exclusive one") != std::string::npos)
      ++exclusive_met;
  }
  EXPECT_GT(members_met, 0);
  EXPECT_GT(exclusive_met, 0);
}

TEST(Groups, ListingAndSelectionIgnoreThem) {
  auto run = run_program(kGrouped, {"--exact", "member_3", "alone"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.out.starts_with("\nrunning 2 tests\n")) << run.out;
}

}  // namespace
