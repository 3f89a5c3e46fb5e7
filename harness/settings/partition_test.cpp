#include "bridle/harness/settings/partition.hpp"

#include <gtest/gtest.h>

#include <set>

#include "bridle/harness/settings/environment_override.hpp"

namespace {

using bridle::Partition;
using bridle::testing::EnvironmentOverride;

// Counting from 1000 keeps the numbers four digits wide for the sizes used here, so the names come
// out already sorted.
std::vector<std::string> names_of(std::size_t count) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) names.push_back("case_" + std::to_string(1000 + i));
  return names;
}

// The names must be distinct, since the set would fold equal ones into one. The views point into
// `names` and are not kept.
std::set<std::string> share_of(const Partition& partition, const std::vector<std::string>& names) {
  std::vector<std::string_view> views(names.begin(), names.end());
  auto share = bridle::shard_share(partition, views);
  std::set<std::string> kept;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (share[i]) kept.insert(names[i]);
  }
  return kept;
}

// For 1 to 5 shards in both modes: the shards never share a case and
// together are the whole selection; a slice's shares differ in size by one
// at most.
TEST(Partition, ShardsAreDisjointAndComplete) {
  // 103 divides evenly by none of 2 to 5, so uneven slices are tested as well: 5 shards get 21,
  // 21, 21, 20 and 20 names.
  const auto names = names_of(103);
  for (auto mode : {Partition::Mode::hash, Partition::Mode::slice}) {
    for (std::size_t count = 1; count <= 5; ++count) {
      std::set<std::string> seen;
      // Starting at the opposite extremes lets the first shard set both.
      std::size_t smallest = names.size(), largest = 0;
      for (std::size_t index = 0; index < count; ++index) {
        auto share = share_of({mode, index, count}, names);
        // insert reports false for a name that an earlier shard already took.
        for (const auto& name : share) EXPECT_TRUE(seen.insert(name).second) << name;
        smallest = std::min(smallest, share.size());
        largest = std::max(largest, share.size());
      }
      // With no name taken twice, an equal size means that no name was left out.
      EXPECT_EQ(seen.size(), names.size()) << count;
      if (mode == Partition::Mode::slice) {
        EXPECT_LE(largest - smallest, 1u) << count;
      } else if (count > 1) {
        // Hashing promises no even sizes, so the test asks only that no shard is empty. The names
        // and keys are fixed, so the outcome does not change between runs.
        EXPECT_GT(smallest, 0u) << count;
      }
    }
  }
}

// A case's hash shard depends on its name alone: a narrower selection keeps
// each of its cases where the whole selection put it.
TEST(Partition, HashShardStaysWhenTheSelectionChanges) {
  const auto all = names_of(60);
  std::vector<std::string> every_third;
  // Takes 20 of the 60 names. Their ranks change in the narrower selection, which would move them
  // in slice mode but must not matter to the hash.
  for (std::size_t i = 0; i < all.size(); i += 3) every_third.push_back(all[i]);
  for (std::size_t count = 1; count <= 5; ++count) {
    for (std::size_t index = 0; index < count; ++index) {
      auto whole = share_of({Partition::Mode::hash, index, count}, all);
      // A name that had changed its shard would be missing from the whole selection's share for
      // this index.
      for (const auto& name : share_of({Partition::Mode::hash, index, count}, every_third)) {
        EXPECT_TRUE(whole.contains(name)) << name;
      }
    }
  }
}

// The slice deals by name order, whatever order the selection is in.
TEST(Partition, SliceDealsTheNameSortedSelection) {
  // By name the ranks are a 0, b 1, c 2, d 3, e 4; even ranks go to the first shard and odd ones
  // to the second.
  const std::vector<std::string> names = {"d", "a", "c", "b", "e"};
  EXPECT_EQ(share_of({Partition::Mode::slice, 0, 2}, names),
            (std::set<std::string>{"a", "c", "e"}));
  EXPECT_EQ(share_of({Partition::Mode::slice, 1, 2}, names), (std::set<std::string>{"b", "d"}));
}

// Known names keep known shards: the hash and its keys are fixed. The
// expected shards come from a separate SipHash-1-3 written from its paper.
TEST(Partition, HashShardsAreFixed) {
  const auto names = names_of(8);
  std::string shards;
  for (const auto& name : names) {
    for (std::size_t index = 0; index < 3; ++index) {
      // Each name is offered alone to each of the three shards, and the one that keeps it adds its
      // digit. The text so has one digit per name: case_1000 is in shard 0, case_1002 in 1 and
      // case_1007 in 2.
      if (share_of({Partition::Mode::hash, index, 3}, {name}).size() == 1) {
        shards += std::to_string(index);
      }
    }
  }
  // A change to the keys, the hash or the bytes fed to it would move cases between shards, and
  // shows up here.
  EXPECT_EQ(shards, "00110122");
}

struct EnvironmentRow {
  std::vector<std::pair<const char*, const char*>> variables;
  // "mode index/count" or the error text.
  std::string expected;
};

TEST(Partition, ReadFromTheEnvironment) {
  const EnvironmentRow rows[] = {
      {{}, "none"},
      {{{"HARNESS_PARTITION", "hash:1/3"}}, "hash 0/3"},
      {{{"HARNESS_PARTITION", "slice:3/3"}}, "slice 2/3"},
      {{{"HARNESS_PARTITION", "order:1/2"},
        {"GTEST_TOTAL_SHARDS", "3"},
        {"GTEST_SHARD_INDEX", "2"}},
       "order 0/2"},
      {{{"HARNESS_PARTITION", "slice:2/4"}, {"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "0"}},
       "slice 1/4"},
      {{{"TEST_TOTAL_SHARDS", "3"},
        {"TEST_SHARD_INDEX", "2"},
        {"GTEST_TOTAL_SHARDS", "2"},
        {"GTEST_SHARD_INDEX", "0"}},
       "slice 2/3"},
      {{{"GTEST_TOTAL_SHARDS", "2"}, {"GTEST_SHARD_INDEX", "1"}}, "slice 1/2"},
      {{{"HARNESS_PARTITION", "hash:0/3"}},
       "HARNESS_PARTITION is `hash:0/3`, should be `hash:K/N`, `slice:K/N` or `order:K/N` with 1 "
       "<= K <= N"},
      {{{"HARNESS_PARTITION", "slice:4/3"}},
       "HARNESS_PARTITION is `slice:4/3`, should be `hash:K/N`, `slice:K/N` or `order:K/N` with 1 "
       "<= K <= N"},
      {{{"HARNESS_PARTITION", "modulo:1/2"}},
       "HARNESS_PARTITION is `modulo:1/2`, should be `hash:K/N`, `slice:K/N` or `order:K/N` with 1 "
       "<= K <= N"},
      {{{"HARNESS_PARTITION", "hash:1"}},
       "HARNESS_PARTITION is `hash:1`, should be `hash:K/N`, `slice:K/N` or `order:K/N` with 1 <= "
       "K <= N"},
      // Empty is unset, as Windows has it.
      {{{"HARNESS_PARTITION", ""}, {"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "1"}},
       "slice 1/2"},
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "3"}},
       "TEST_SHARD_INDEX is `3`, should be a shard index from 0 to 2 (TEST_TOTAL_SHARDS is 3)"},
      {{{"TEST_TOTAL_SHARDS", "three"}, {"TEST_SHARD_INDEX", "0"}},
       "TEST_TOTAL_SHARDS is `three`, should be a number of shards above 0"},
      {{{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "0"}},
       "TEST_TOTAL_SHARDS is `0`, should be a number of shards above 0"},
      {{{"GTEST_TOTAL_SHARDS", "2"}, {"GTEST_SHARD_INDEX", "-1"}},
       "GTEST_SHARD_INDEX is `-1`, should be a shard index from 0 to 1 (GTEST_TOTAL_SHARDS is 2)"},
      {{{"TEST_TOTAL_SHARDS", "2"}},
       "TEST_SHARD_INDEX is not set, but TEST_TOTAL_SHARDS is: a sharded run sets both"},
  };
  const char* all[] = {"HARNESS_PARTITION", "TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX",
                       "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"};
  for (const auto& row : rows) {
    std::vector<std::unique_ptr<EnvironmentOverride>> overrides;
    for (const char* name : all) {
      std::optional<std::string> value;
      for (const auto& [set, to] : row.variables) {
        if (std::string_view(set) == name) value = to;
      }
      overrides.push_back(std::make_unique<EnvironmentOverride>(name, value));
    }
    auto read = bridle::partition_from_environment(bridle::HarnessEnvironment::read());
    std::string seen;
    if (!read) {
      seen = read.error();
    } else if (!*read) {
      seen = "none";
    } else {
      const Partition::Mode mode = (*read)->mode;
      seen = std::string(mode == Partition::Mode::hash    ? "hash "
                         : mode == Partition::Mode::slice ? "slice "
                                                          : "order ") +
             std::to_string((*read)->index) + "/" + std::to_string((*read)->count);
    }
    EXPECT_EQ(seen, row.expected);
  }
}

}  // namespace
