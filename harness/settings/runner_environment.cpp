/*
 * Handles the files a test runner names through environment variables: shard status files to
 * touch, an XML report to open, and a marker that exists while the run is under way. A variable
 * that is not set means there is nothing to do and is no error; a file that cannot be made is one,
 * with a text that names the variable and the path.
 */
#include "bridle/harness/settings/runner_environment.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace bridle {
// Going through char8_t makes the path read the text as UTF-8. Plain char would mean the native
// narrow encoding, which on Windows is often another.
std::filesystem::path path_from_text(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

namespace {

/// Creates the file, or marks it changed now when it exists; its content
/// stays.
bool touch(const std::filesystem::path& path) {
  // Append mode creates a missing file without emptying an existing one. If no file came about,
  // setting its time fails and reports that.
  std::ofstream(path, std::ios::app).close();
  std::error_code error;
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), error);
  return !error;
}

}  // namespace

std::expected<void, std::string> touch_shard_status_files(const HarnessEnvironment& environment) {
  for (Variable variable : {Variable::bazel_shard_status_file, Variable::gtest_shard_status_file}) {
    auto path = environment.text(variable);
    if (!path) return std::unexpected(path.error());
    if (!*path) continue;
    if (!touch(path_from_text(**path))) {
      return std::unexpected(std::string(variable_name(variable)) + " names `" + **path +
                             "`, which cannot be created");
    }
  }
  return {};
}

std::expected<std::optional<platform::OutputFile>, std::string> open_junit_file(
    const HarnessEnvironment& environment) {
  auto read = environment.text(Variable::xml_output_file);
  if (!read) return std::unexpected(read.error());
  if (!*read) return std::nullopt;
  const std::string& path = **read;
  auto file = platform::OutputFile::create(path_from_text(path));
  if (!file) {
    return std::unexpected("XML_OUTPUT_FILE names `" + path +
                           "`, which cannot be created: " + file.error().message());
  }
  return std::move(*file);
}

std::expected<PrematureExitMarker, std::string> PrematureExitMarker::place(
    const HarnessEnvironment& environment) {
  auto read = environment.text(Variable::premature_exit_file);
  if (!read) return std::unexpected(read.error());
  if (!*read) return PrematureExitMarker(std::nullopt);
  const std::string& path = **read;
  if (!touch(path_from_text(path))) {
    return std::unexpected("TEST_PREMATURE_EXIT_FILE names `" + path +
                           "`, which cannot be created");
  }
  // The marker keeps the path and so takes on the file's removal.
  return PrematureExitMarker(path_from_text(path));
}

// Runs when the marker is destroyed in the normal way; a process that dies before that leaves the
// file behind. The error_code form keeps a failed removal from throwing out of the destructor.
PrematureExitMarker::~PrematureExitMarker() {
  if (!path_) return;
  std::error_code ignored;
  std::filesystem::remove(*path_, ignored);
}

}  // namespace bridle
