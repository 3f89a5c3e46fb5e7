// What a case of a suite written for a serial runner finds of its process:
// a working directory, a temporary folder and a shard number of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "unset";
}

void ShowWorkerState() {
  std::cout << "working directory: " << std::filesystem::current_path().filename().string()
            << "\ntemporary folder: "
            << std::filesystem::path(testing::TempDir()).parent_path().filename().string()
            << "\nshard: " << Variable("GTEST_SHARD_INDEX") << " of "
            << Variable("GTEST_TOTAL_SHARDS") << "\n";
}

TEST(WorkerStateA, Shown) { ShowWorkerState(); }
TEST(WorkerStateB, Shown) { ShowWorkerState(); }

}  // namespace
