#include "bridle/harness/supervised/pool_growth.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bridle {
namespace {

using std::chrono::milliseconds;

// Each row: workers started of the most, cases outstanding and of them
// unrouted, the time the run has gone on, and whether another starts.
struct Scenario {
  std::string name;
  PoolProgress progress;
  bool starts;
};

TEST(PoolGrowth, AnotherWorkerStartsOnceTheRunIsWorthIt) {
  const GrowthThresholds thresholds{milliseconds(2), 256};
  const std::vector<Scenario> scenarios = {
      {"the first case starts the first worker", {0, 2, 1, 1, {}}, true},
      {"no case, no worker", {0, 2, 0, 0, {}}, false},
      {"a few fast cases stay on one", {1, 2, 48, 24, milliseconds(1)}, false},
      {"a run still going is worth another", {1, 2, 48, 24, milliseconds(2)}, true},
      {"many cases are worth another at once", {1, 2, 256, 128, {}}, true},
      {"nothing left that no worker holds", {1, 2, 300, 0, milliseconds(9)}, false},
      {"all started", {2, 2, 300, 100, milliseconds(9)}, false},
      {"a third as the second", {2, 4, 20, 10, milliseconds(3)}, true},
      {"one worker at most", {1, 1, 300, 100, milliseconds(9)}, false},
  };
  for (const Scenario& scenario : scenarios) {
    EXPECT_EQ(starts_another_worker(scenario.progress, thresholds), scenario.starts)
        << scenario.name;
  }
}

}  // namespace
}  // namespace bridle
