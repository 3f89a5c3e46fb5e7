#include "bridle/harness/supervised/sequence_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bridle::SequenceMap;

// What the map holds, as "sequence=value" in sequence order.
std::string contents(const SequenceMap<std::string>& map) {
  std::vector<std::string> kept;
  for (const auto& [sequence, value] : map) kept.push_back(std::to_string(sequence) + "=" + value);
  std::sort(kept.begin(), kept.end());
  std::string text;
  for (const auto& entry : kept) text += (text.empty() ? "" : " ") + entry;
  return text;
}

struct Scenario {
  const char* name;
  // Steps: "+N value" keeps a value, "-N" forgets one.
  std::vector<std::string> steps;
  const char* held;
  // A sequence looked up at the end, and what it finds ("" for nothing).
  std::size_t looked_up;
  const char* found;
};

class SequenceMapScenario : public testing::TestWithParam<Scenario> {};

TEST_P(SequenceMapScenario, HoldsWhatTheStepsLeave) {
  const Scenario& scenario = GetParam();
  SequenceMap<std::string> map;
  for (const std::string& step : scenario.steps) {
    std::istringstream words(step.substr(1));
    std::size_t sequence = 0;
    std::string value;
    words >> sequence >> value;
    if (step[0] == '+') {
      map.insert(sequence, value);
    } else {
      map.erase(sequence);
    }
  }
  EXPECT_EQ(contents(map), scenario.held);
  const std::string* found = map.find(scenario.looked_up);
  EXPECT_EQ(found ? *found : "", scenario.found);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SequenceMapScenario,
    testing::Values(Scenario{"empty", {}, "", 0, ""},
                    Scenario{"kept", {"+3 c", "+0 a", "+7 g"}, "0=a 3=c 7=g", 3, "c"},
                    Scenario{"replaced", {"+2 b", "+2 B"}, "2=B", 2, "B"},
                    // The last value moves into the removed one's place and is still
                    // found by its own number.
                    Scenario{"first removed", {"+1 a", "+2 b", "+3 c", "-1"}, "2=b 3=c", 3, "c"},
                    Scenario{"middle removed", {"+1 a", "+2 b", "+3 c", "-2"}, "1=a 3=c", 3, "c"},
                    Scenario{"last removed", {"+1 a", "+2 b", "+3 c", "-3"}, "1=a 2=b", 3, ""},
                    Scenario{"removed twice", {"+1 a", "+2 b", "-1", "-1"}, "2=b", 1, ""},
                    Scenario{"never kept", {"+1 a", "-9"}, "1=a", 9, ""},
                    Scenario{"kept again", {"+1 a", "+2 b", "-1", "+1 z"}, "1=z 2=b", 2, "b"},
                    Scenario{"all removed", {"+4 d", "+5 e", "-5", "-4"}, "", 4, ""}),
    [](const testing::TestParamInfo<Scenario>& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

}  // namespace
