#include "runner/batch_plan.hpp"

#include <gtest/gtest.h>

#include <string>

#include "bridle/harness/drivers/catch2_driver.hpp"
#include "bridle/harness/drivers/gtest_driver.hpp"

namespace {

using bridle::ListedCase;
using bridle::runner::BatchRange;
using bridle::runner::plan_batches;

/// A listing from a compact picture: one letter per case, its suite; a
/// lower-case letter is a case that does not run.
std::vector<ListedCase> listing(std::string_view picture) {
  std::vector<ListedCase> cases;
  for (const char c : picture) {
    ListedCase listed;
    listed.suite = std::string(1, static_cast<char>(std::toupper(c)));
    listed.name = listed.suite + "." + std::to_string(cases.size());
    listed.runs = std::isupper(static_cast<unsigned char>(c)) != 0;
    cases.push_back(listed);
  }
  return cases;
}

/// The batches as a picture: each batch's cases as `[first+count]`.
std::string batches_text(const std::vector<BatchRange>& batches) {
  std::string text;
  for (const auto& batch : batches)
    text += "[" + std::to_string(batch.first) + "+" + std::to_string(batch.count) + "]";
  return text;
}

TEST(BatchPlan, DealsTwoBalancedBatchesPerWorker) {
  struct Row {
    std::string_view picture;
    std::size_t workers;
    std::string_view batches;
  };
  constexpr Row kRows[] = {
      {"ABCDEFGH", 2, "[0+2][2+2][4+2][6+2]"},
      {"ABCDEFGH", 1, "[0+4][4+4]"},
      {"ABC", 8, "[0+1][1+1][2+1]"},
      {"ABCDEFG", 2, "[0+2][2+2][4+2][6+1]"},
      // The first batches are a case longer, as Catch2's shards are.
      {"ABCDEFGHIJ", 2, "[0+3][3+3][6+2][8+2]"},
      // Cases that do not run are in no batch, and do not count.
      {"AbcD", 1, "[0+1][3+1]"},
      {"abc", 4, ""},
      {"", 4, ""},
  };
  for (const auto& row : kRows) {
    const auto cases = listing(row.picture);
    EXPECT_EQ(batches_text(plan_batches(cases, bridle::catch2_v2_driver(), row.workers)),
              row.batches)
        << row.picture << " on " << row.workers;
  }
}

// A GoogleTest test suite is never split, however many workers there are;
// a disabled case inside one stays inside its batch, which skips it.
TEST(BatchPlan, KeepsGoogleTestSuitesWhole) {
  struct Row {
    std::string_view picture;
    std::size_t workers;
    std::string_view batches;
  };
  constexpr Row kRows[] = {
      {"AAAABBCD", 4, "[0+4][4+2][6+1][7+1]"},
      {"AAaAB", 8, "[0+4][4+1]"},
      {"AAAAAAAA", 8, "[0+8]"},
      // A long suite takes the place of the batches it spans.
      {"AAAAABCDEF", 2, "[0+5][5+1][6+2][8+2]"},
  };
  for (const auto& row : kRows) {
    const auto cases = listing(row.picture);
    EXPECT_EQ(batches_text(plan_batches(cases, bridle::gtest_driver(), row.workers)), row.batches)
        << row.picture << " on " << row.workers;
  }
}

// Catch2 v2 selects parts by names, which costs it more than trivial cases
// do on a large listing: that listing runs whole, in one process.
TEST(BatchPlan, RunsALargeCatch2V2ListingWhole) {
  const auto small = listing(std::string(1000, 'A'));
  EXPECT_EQ(plan_batches(small, bridle::catch2_v2_driver(), 2).size(), 4u);
  const auto large = listing(std::string(1001, 'A'));
  EXPECT_EQ(batches_text(plan_batches(large, bridle::catch2_v2_driver(), 2)), "[0+1001]");
  EXPECT_EQ(plan_batches(large, bridle::catch2_v3_driver(), 2).size(), 4u);
}

// A long Catch2 v2 listing parts only between its source files, which v2
// selects by their tags: as near the balanced cut as the files allow.
TEST(BatchPlan, PartsALongCatch2V2ListingBetweenFiles) {
  std::vector<ListedCase> cases;
  for (const std::size_t count : {1500, 1000, 1000, 600, 900}) {
    const std::string file = "src/part" + std::to_string(cases.size()) + ".cpp";
    for (std::size_t i = 0; i < count; ++i) {
      ListedCase listed;
      listed.name = "c" + std::to_string(cases.size());
      listed.file = file;
      cases.push_back(listed);
    }
  }
  EXPECT_EQ(batches_text(plan_batches(cases, bridle::catch2_v2_driver(), 2)),
            "[0+1500][1500+1000][2500+1600][4100+900]");
}

}  // namespace
