#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/ctest_plan.hpp"

namespace bridle::runner {

/// What tells where CTest is.
struct CtestWhereabouts {
  /// `--ctest-command`, then `HARNESS_CTEST_COMMAND`: taken as given.
  std::optional<std::string> option = {};
  std::optional<std::string> variable = {};
  /// The tree's CMakeCache.txt, whose CMAKE_COMMAND names the cmake that
  /// configured it: its ctest is beside it.
  std::string_view cmake_cache = {};
  /// `PATH`, its separator and the suffix of a program's file name.
  std::string_view path = {};
  char separator = ':';
  std::string_view suffix = {};
};

/// Where to look for ctest, first first: the program the option or the
/// variable names (only that), else the ctest beside the tree's cmake,
/// then one in each directory of `PATH`.
std::vector<std::filesystem::path> ctest_candidates(const CtestWhereabouts& where);

/// What `bridle run --ctest BUILD_DIR` runs: CTest's listing of the tree
/// (`ctest --show-only=json-v1`), each program that may hold discovered
/// cases asked its framework once, each such run listed. `scratch` holds
/// the listings' report files. The error names what could not be read.
std::expected<CtestPlan, std::string> plan_build_tree(const std::filesystem::path& build_directory,
                                                      const std::optional<std::string>& ctest,
                                                      const std::filesystem::path& scratch);

}  // namespace bridle::runner
