#include "bridle/harness/supervised/worker_pool.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bridle {
namespace {

// Each row: the case's class (empty: none), the workers' loads as the pool
// sees them, and the worker the case must go to. Rows run in order through
// one routing, as cases arrive.
struct Arrival {
  std::string class_name;
  std::vector<std::size_t> loads;
  std::size_t worker;
};

TEST(WorkerRouting, ClassesStayWhereTheyWentOthersGoToTheLeastLoaded) {
  const std::vector<Arrival> arrivals = {
      {"Suite_A", {0, 0}, 0},  // a tie goes to the first
      {"Suite_A", {1, 0}, 0},  // its class stays, however loaded
      {"Suite_A", {9, 0}, 0},  {"Suite_B", {10, 0}, 1},
      {"", {10, 1}, 1},  // no class: the least loaded
      {"", {2, 7}, 0},   // ... wherever that is now
      {"Suite_B", {0, 50}, 1}, {"Suite_C", {3, 3}, 0},
  };
  WorkerRouting routing;
  for (std::size_t index = 0; index < arrivals.size(); ++index) {
    const Arrival& arrival = arrivals[index];
    EXPECT_EQ(routing.route(arrival.class_name, arrival.loads), arrival.worker)
        << "arrival " << index << " (" << arrival.class_name << ")";
  }
}

}  // namespace
}  // namespace bridle
