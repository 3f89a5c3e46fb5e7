// The check cases. The case table records where each case's name stands in
// this file.
#include <nlohmann/json.hpp>

#include "handoff/handoff.hpp"
#include "handoff_integration/cases.hpp"
#include "harness/check.hpp"

namespace handoff_integration {

using harness::check;
using harness::check_eq;

namespace {

nlohmann::json parse_manifest(std::string_view text) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    harness::fail(std::string(harness::kUnexpectedError) + error.what());
  }
}

}  // namespace

// ---- Direct function checks ----

void extract_from_valid_manifest() {
  auto manifest = parse_manifest(
      R"({"version":2,"plugins":{"pexa@dorlin":[{"installPath":"/path/to/pexa","version":"1.8.5"}]}})");
  auto install_path = handoff::extract_install_path(manifest);
  check_eq(install_path, std::optional<std::string_view>("/path/to/pexa"));
}

void extract_from_missing_plugin() {
  auto manifest = parse_manifest(R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})");
  auto install_path = handoff::extract_install_path(manifest);
  check_eq(install_path, std::optional<std::string_view>());
}

void is_same_file_literal_path_equality() {
  std::filesystem::path p = "/some/path/zem.exe";
  check(handoff::is_same_file(p, p), "handoff::is_same_file(&p, &p)");
}

void is_same_file_nonexistent_pair_returns_false() {
  std::filesystem::path a = "/nonexistent/a/zem.exe";
  std::filesystem::path b = "/nonexistent/b/zem.exe";
  check(!handoff::is_same_file(a, b), "!handoff::is_same_file(&a, &b)");
}

}  // namespace handoff_integration
