#include "bridle/harness/run/start_gate.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using bridle::RunEntry;
using bridle::StartGate;

// A case of a scenario: "name", "name:group" or "name!" (exclusive); its
// descriptor is kept in `descriptors`.
RunEntry entry_of(std::string_view spec, std::size_t sequence,
                  std::deque<bridle::CaseDescriptor>& descriptors) {
  bridle::CaseDescriptor& descriptor = descriptors.emplace_back();
  if (spec.ends_with('!')) {
    descriptor.exclusive = true;
    spec.remove_suffix(1);
  }
  if (auto colon = spec.find(':'); colon != spec.npos) {
    descriptor.group = spec.substr(colon + 1);
    spec = spec.substr(0, colon);
  }
  descriptor.name = spec;
  return RunEntry{sequence, &descriptor};
}

// Takes every case the gate hands over now, as "a b c".
std::string take_all(StartGate& gate) {
  std::string taken;
  while (const RunEntry* entry = gate.next()) {
    if (!taken.empty()) taken += ' ';
    taken += entry->descriptor->name;
  }
  return taken;
}

struct Scenario {
  const char* what;
  std::vector<std::string_view> cases;
  // Each step finishes the named case (none for the first step), then takes
  // every case that may start and compares their names.
  std::vector<std::pair<std::string_view, std::string>> steps;
};

class StartGateScenario : public testing::TestWithParam<Scenario> {};

TEST_P(StartGateScenario, HandsOverOnlyWhatMayRun) {
  const Scenario& scenario = GetParam();
  std::deque<bridle::CaseDescriptor> descriptors;
  std::vector<RunEntry> entries;
  for (auto spec : scenario.cases) entries.push_back(entry_of(spec, entries.size(), descriptors));
  StartGate gate(entries);
  for (const auto& [finished, expected] : scenario.steps) {
    if (!finished.empty()) {
      auto found = std::ranges::find(entries, finished,
                                     [](const RunEntry& entry) { return entry.descriptor->name; });
      ASSERT_NE(found, entries.end());
      gate.finished(*found->descriptor);
    }
    EXPECT_EQ(take_all(gate), expected) << "after finishing " << finished;
  }
  EXPECT_TRUE(gate.empty());
}

// In the last scenario a and b start while x waits. Finishing b leaves a outstanding, so nothing
// starts; finishing a frees the group and brings the count to 0, and x goes.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, StartGateScenario,
    testing::Values(Scenario{"ungrouped cases all pass", {"a", "b", "c"}, {{"", "a b c"}}},
                    Scenario{"a group member waits, the cases behind it do not",
                             {"a:env", "b:env", "c", "d:cwd"},
                             {{"", "a c d"}, {"c", ""}, {"a", "b"}}},
                    Scenario{"waiting members start in list order",
                             {"a:g", "b:g", "c:g"},
                             {{"", "a"}, {"a", "b"}, {"b", "c"}}},
                    Scenario{"an exclusive case waits for every case to finish",
                             {"a", "x!", "b"},
                             {{"", "a b"}, {"a", ""}, {"b", "x"}}},
                    Scenario{"nothing starts beside an exclusive case",
                             {"x!", "a", "b:g"},
                             {{"", "x"}, {"x", "a b"}}},
                    Scenario{"a freed group's member comes before the next of the list",
                             {"a:g", "b:g", "c", "d"},
                             {{"", "a c d"}, {"a", "b"}}},
                    Scenario{"an exclusive member of a group keeps both rules",
                             {"a:g", "x:g!", "b"},
                             {{"", "a b"}, {"b", ""}, {"a", "x"}}}),
    [](const testing::TestParamInfo<Scenario>& info) {
      // GoogleTest does not accept spaces or punctuation in parameter names, so they become
      // underscores; the descriptions must still differ afterwards.
      std::string name;
      for (char c : std::string_view(info.param.what)) name += std::isalnum(c) ? c : '_';
      return name;
    });

}  // namespace
