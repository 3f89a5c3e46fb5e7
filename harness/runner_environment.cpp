/*
 * Carries what an outside test runner says through environment variables into the settings, and
 * answers a sharding runner by touching the status files it names. Both functions stop at the
 * first failure and return its text.
 */
#include "bridle/harness/runner_environment.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "bridle/harness/environment.hpp"

namespace bridle {
namespace {

/// Creates the file, or marks it changed now when it exists; its content
/// stays.
bool touch(const std::filesystem::path& path) {
  // Append mode creates a missing file and never truncates. A failed open needs no test of its
  // own: with no file there, setting the time below fails.
  std::ofstream(path, std::ios::app).close();
  std::error_code error;
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), error);
  return !error;
}

}  // namespace

std::expected<void, std::string> read_runner_environment(Settings& settings) {
  auto partition = partition_from_environment();
  if (!partition) return std::unexpected(partition.error());
  settings.partition = *partition;
  if (auto only = environment_text("TESTBRIDGE_TEST_ONLY"); only && !only->empty()) {
    settings.filters.push_back(*only);
  }
  return {};
}

std::expected<void, std::string> touch_shard_status_files() {
  for (const char* variable : {"TEST_SHARD_STATUS_FILE", "GTEST_SHARD_STATUS_FILE"}) {
    auto path = environment_text(variable);
    if (!path || path->empty()) continue;
    if (!touch(*path)) {
      return std::unexpected(std::string(variable) + " names `" + *path +
                             "`, which cannot be created");
    }
  }
  return {};
}

}  // namespace bridle
