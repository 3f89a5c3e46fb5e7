#include "bridle/harness/settings/runner_environment.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "bridle/harness/settings/variable_reading.hpp"

namespace bridle {
namespace {

/// A path given as UTF-8 text, as the environment's values are.
std::filesystem::path path_from_text(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

/// Creates the file, or marks it changed now when it exists; its content
/// stays.
bool touch(const std::filesystem::path& path) {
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
  auto repetition = repetition_from_environment();
  if (!repetition) return std::unexpected(repetition.error());
  settings.repetition = *repetition;
  if (auto only = environment_value("TESTBRIDGE_TEST_ONLY")) settings.filters.push_back(*only);
  return {};
}

std::expected<void, std::string> touch_shard_status_files() {
  for (const char* variable : {"TEST_SHARD_STATUS_FILE", "GTEST_SHARD_STATUS_FILE"}) {
    auto path = environment_value(variable);
    if (!path) continue;
    if (!touch(path_from_text(*path))) {
      return std::unexpected(std::string(variable) + " names `" + *path +
                             "`, which cannot be created");
    }
  }
  return {};
}

std::expected<std::optional<platform::OutputFile>, std::string> open_junit_file() {
  auto path = environment_value("XML_OUTPUT_FILE");
  if (!path) return std::nullopt;
  auto file = platform::OutputFile::create(path_from_text(*path));
  if (!file) {
    return std::unexpected("XML_OUTPUT_FILE names `" + *path +
                           "`, which cannot be created: " + file.error().message());
  }
  return std::move(*file);
}

std::expected<PrematureExitMarker, std::string> PrematureExitMarker::place() {
  auto path = environment_value("TEST_PREMATURE_EXIT_FILE");
  if (!path) return PrematureExitMarker(std::nullopt);
  if (!touch(path_from_text(*path))) {
    return std::unexpected("TEST_PREMATURE_EXIT_FILE names `" + *path +
                           "`, which cannot be created");
  }
  return PrematureExitMarker(path_from_text(*path));
}

PrematureExitMarker::~PrematureExitMarker() {
  if (!path_) return;
  std::error_code ignored;
  std::filesystem::remove(*path_, ignored);
}

}  // namespace bridle
