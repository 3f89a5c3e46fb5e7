#include "bridle/harness/run/selection.hpp"

#include <gtest/gtest.h>

#include <array>

namespace {

using bridle::CaseDescriptor;
using bridle::Settings;

// The names of the check program's table, in its order.
constexpr std::array<std::string_view, 15> kNames = {
    "extract_from_missing_plugin",
    "extract_from_valid_manifest",
    "handoff_child_does_not_wipe_inbox",
    "handoff_child_env_bypasses_duplicate_guard",
    "handoff_none_when_installpath_has_no_binary",
    "handoff_none_when_installpath_points_to_same_binary",
    "handoff_none_when_manifest_malformed_passes_through",
    "handoff_none_when_manifest_missing_passes_through",
    "handoff_none_when_pexa_dorlin_missing",
    "is_same_file_literal_path_equality",
    "is_same_file_nonexistent_pair_returns_false",
    "trampoline_forwards_to_new_binary",
    "trampoline_guard_breaks_infinite_loop",
    "under_wrapper_env_causes_exit_2_and_defer_tag",
    "under_wrapper_env_without_handoff_polls_normally",
};

// Sets the name alone; the other fields keep their defaults, and a test that needs a flag sets it
// on the returned vector before selecting.
std::vector<CaseDescriptor> table_of(std::span<const std::string_view> names) {
  std::vector<CaseDescriptor> table;
  for (auto name : names) {
    CaseDescriptor descriptor;
    descriptor.name = name;
    table.push_back(descriptor);
  }
  return table;
}

std::vector<std::string_view> names_of(const std::vector<CaseDescriptor>& selected) {
  std::vector<std::string_view> names;
  for (const auto& d : selected) names.push_back(d.name);
  return names;
}

std::vector<std::string_view> start_order(const bridle::PreparedRun& run) {
  std::vector<std::string_view> names;
  for (const auto& entry : run.run_list) names.push_back(entry.descriptor->name);
  return names;
}

TEST(SelectCases, FiltersSkipsAndExactMatching) {
  auto table = table_of(kNames);
  struct Case {
    std::vector<std::string> filters;
    std::vector<std::string> skip;
    bool exact;
    std::size_t selected;
  };
  // The counts follow from kNames. "handoff" finds 8 names rather than 7 because a substring match
  // also takes under_wrapper_env_without_handoff_polls_normally; as an exact name it finds none.
  // The exact setting governs skips as well: skipping "extract" drops 2 of 15 without it and
  // nothing with it. Several filters act as alternatives, and a filter given twice still keeps a
  // case once.
  const Case cases[] = {
      {{}, {}, false, 15},
      {{"handoff"}, {}, false, 8},
      {{"handoff"}, {}, true, 0},
      {{"extract_from_valid_manifest"}, {}, true, 1},
      {{}, {"extract"}, false, 13},
      {{}, {"extract"}, true, 15},
      {{"extract", "trampoline"}, {}, false, 4},
      {{"extract", "extract"}, {}, false, 2},
      {{""}, {}, false, 15},
      {{"Extract"}, {}, false, 0},
  };
  for (const auto& c : cases) {
    Settings settings;
    settings.filters = c.filters;
    settings.skip = c.skip;
    settings.exact = c.exact;
    EXPECT_EQ(bridle::select_cases(settings, table).size(), c.selected)
        << (c.filters.empty() ? "" : c.filters[0]) << (c.skip.empty() ? "" : " skip " + c.skip[0]);
  }
}

TEST(SelectCases, IgnoredModesAndShouldPanicExclusion) {
  auto table = table_of(std::array<std::string_view, 3>{"a", "b", "c"});
  table[1].ignore = true;
  table[2].should_panic.mode = bridle::ShouldPanic::Mode::yes;

  Settings settings;
  // The default mode does not drop an ignored case: b stays in the selection with its flag set.
  auto kept = bridle::select_cases(settings, table);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_TRUE(kept[1].ignore);

  settings.run_ignored = bridle::RunIgnored::include;
  kept = bridle::select_cases(settings, table);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_FALSE(kept[1].ignore);
  // Selection clears the flag on its own copy. The table must still show b as ignored, since the
  // "only" mode below picks b by that flag.
  EXPECT_TRUE(table[1].ignore);

  settings.run_ignored = bridle::RunIgnored::only;
  kept = bridle::select_cases(settings, table);
  EXPECT_EQ(names_of(kept), (std::vector<std::string_view>{"b"}));
  EXPECT_FALSE(kept[0].ignore);

  settings.run_ignored = bridle::RunIgnored::no;
  settings.exclude_should_panic = true;
  // Only c goes, through its should-panic mode; b stays although it is ignored.
  EXPECT_EQ(names_of(bridle::select_cases(settings, table)),
            (std::vector<std::string_view>{"a", "b"}));
}

// Dealt in table order as GoogleTest deals its shards: a test takes the
// turn of the runnable tests before it (ShouldRunTestOnShard over
// FilterTests' count), so a disabled test goes with the shard of the next
// runnable one and takes no turn of its own, unless disabled tests run.
TEST(SelectCases, OrderedShardsCountOnlyTheCasesThatRun) {
  // Not in name order, as GoogleTest registers them.
  constexpr std::array<std::string_view, 7> kListing = {
      "Zeta.One",   "Zeta.DISABLED_Two", "Zeta.Three", "DISABLED_Alpha.Four",
      "Alpha.Five", "Alpha.Six",         "Beta.Seven"};
  auto table = table_of(kListing);
  for (auto& descriptor : table) {
    descriptor.ignore = descriptor.name.find("DISABLED_") != std::string_view::npos;
  }
  struct Row {
    std::size_t index;
    std::size_t count;
    bool also_run_disabled;
    // Each selected case, " (ignored)" after an ignored one.
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {0,
       1,
       false,
       {"Zeta.One", "Zeta.DISABLED_Two (ignored)", "Zeta.Three", "DISABLED_Alpha.Four (ignored)",
        "Alpha.Five", "Alpha.Six", "Beta.Seven"}},
      {0, 3, false, {"Zeta.One", "Alpha.Six"}},
      {1, 3, false, {"Zeta.DISABLED_Two (ignored)", "Zeta.Three", "Beta.Seven"}},
      {2, 3, false, {"DISABLED_Alpha.Four (ignored)", "Alpha.Five"}},
      {0, 2, false, {"Zeta.One", "DISABLED_Alpha.Four (ignored)", "Alpha.Five", "Beta.Seven"}},
      {1, 2, false, {"Zeta.DISABLED_Two (ignored)", "Zeta.Three", "Alpha.Six"}},
      {0, 3, true, {"Zeta.One", "DISABLED_Alpha.Four", "Beta.Seven"}},
      {1, 3, true, {"Zeta.DISABLED_Two", "Alpha.Five"}},
      {2, 3, true, {"Zeta.Three", "Alpha.Six"}},
      {5, 8, false, {}},
  };
  for (const Row& row : rows) {
    Settings settings;
    settings.partition = bridle::Partition{bridle::Partition::Mode::order, row.index, row.count};
    if (row.also_run_disabled) settings.run_ignored = bridle::RunIgnored::include;
    std::vector<std::string> seen;
    for (const auto& selected : bridle::select_cases(settings, table)) {
      seen.push_back(std::string(selected.name) + (selected.ignore ? " (ignored)" : ""));
    }
    EXPECT_EQ(seen, row.expected) << row.index << "/" << row.count
                                  << (row.also_run_disabled ? " with disabled tests" : "");
    // The run takes the same share, and counts the others as filtered out.
    const bridle::PreparedRun run = bridle::prepare_run(settings, table);
    EXPECT_EQ(run.run_list.size(), row.expected.size());
    EXPECT_EQ(run.filtered_out, table.size() - row.expected.size());
  }
}

TEST(PrepareRun, CountsFilteredOutAndSplitsBenchmarks) {
  auto table = table_of(std::array<std::string_view, 4>{"a", "b", "c", "d"});
  table[1].benchmark = true;
  Settings settings;
  settings.skip = {"d"};
  auto run = bridle::prepare_run(settings, table);
  EXPECT_EQ(run.filtered_out, 1u);
  EXPECT_EQ(run.run_list.size(), 3u);
  EXPECT_FALSE(run.run_list[1].descriptor->benchmark);
  EXPECT_FALSE(run.shuffle_seed);

  settings.bench = true;
  run = bridle::prepare_run(settings, table);
  EXPECT_EQ(start_order(run), (std::vector<std::string_view>{"a", "c"}));
  ASSERT_EQ(run.benchmark_list.size(), 1u);
  EXPECT_EQ(run.benchmark_list[0].sequence, 1u);
  EXPECT_EQ(run.run_list[1].sequence, 2u);
}

TEST(Shuffle, ThreeNamesAndFourSeeds) {
  auto table = table_of(std::array<std::string_view, 3>{"a", "b", "c"});
  // Step i swaps entry i with entry j, where j is i plus the hash state modulo the entries left.
  // Seed 1 reaches b c a by j = 1 (b a c) and then j = 2; seed 4 reaches c a b by j = 2 (c b a)
  // and then j = 2 again. Seed 9 draws j = i each time and leaves the list as it was, so an
  // unchanged order is a valid shuffle.
  const std::pair<std::uint64_t, std::vector<std::string_view>> cases[] = {
      {1, {"b", "c", "a"}}, {4, {"c", "a", "b"}}, {7, {"c", "b", "a"}}, {9, {"a", "b", "c"}}};
  for (const auto& [seed, expected] : cases) {
    Settings settings;
    settings.shuffle_seed = seed;
    auto run = bridle::prepare_run(settings, table);
    EXPECT_EQ(run.shuffle_seed, seed);
    EXPECT_EQ(start_order(run), expected) << "seed " << seed;
  }
}

TEST(Shuffle, DependsOnTheSelection) {
  auto table = table_of(kNames);
  Settings settings;
  settings.shuffle_seed = 1;
  settings.exact = true;
  settings.skip = {"handoff_none_when_pexa_dorlin_missing"};
  EXPECT_EQ(start_order(bridle::prepare_run(settings, table)),
            (std::vector<std::string_view>{
                "handoff_none_when_installpath_points_to_same_binary",
                "extract_from_missing_plugin",
                "handoff_child_env_bypasses_duplicate_guard",
                "handoff_child_does_not_wipe_inbox",
                "handoff_none_when_manifest_missing_passes_through",
                "is_same_file_literal_path_equality",
                "is_same_file_nonexistent_pair_returns_false",
                "trampoline_guard_breaks_infinite_loop",
                "under_wrapper_env_without_handoff_polls_normally",
                "under_wrapper_env_causes_exit_2_and_defer_tag",
                "handoff_none_when_manifest_malformed_passes_through",
                "extract_from_valid_manifest",
                "trampoline_forwards_to_new_binary",
                "handoff_none_when_installpath_has_no_binary",
            }));

  // The seed stays the same and one more name goes. names_hash covers the count and the names, and
  // each draw is taken modulo the entries left, so the order is drawn anew instead of being the
  // old one with a gap.
  settings.skip.push_back("extract_from_missing_plugin");
  auto thirteen = start_order(bridle::prepare_run(settings, table));
  ASSERT_EQ(thirteen.size(), 13u);
  EXPECT_EQ(std::vector(thirteen.begin(), thirteen.begin() + 3),
            (std::vector<std::string_view>{"handoff_none_when_installpath_has_no_binary",
                                           "handoff_child_does_not_wipe_inbox",
                                           "is_same_file_literal_path_equality"}));
}

TEST(Shuffle, WithoutASeedTheClockDrawsOne) {
  auto table = table_of(kNames);
  Settings settings;
  settings.shuffle = true;
  auto run = bridle::prepare_run(settings, table);
  // Must hold before the replay: without a seed neither run would be shuffled, and the two orders
  // would match without proving anything.
  ASSERT_TRUE(run.shuffle_seed);
  Settings replay;
  replay.shuffle_seed = run.shuffle_seed;
  EXPECT_EQ(start_order(bridle::prepare_run(replay, table)), start_order(run));
}

}  // namespace
