#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/foreign_cases.hpp"

namespace bridle::runner {

/// What `--ctest BUILD_DIR` asks: the tree, and the ctest that lists it
/// (`--ctest-command CTEST`, else `HARNESS_CTEST_COMMAND`, else found).
struct CtestRequest {
  std::string build_directory;
  std::optional<std::string> ctest;
  bool operator==(const CtestRequest&) const = default;
};

/// The arguments after `run` less the CTest options, and what those ask.
struct CtestOptions {
  std::vector<std::string> rest;
  std::optional<CtestRequest> request;
  bool operator==(const CtestOptions&) const = default;
};

/// Takes `--ctest BUILD_DIR` and `--ctest-command CTEST` out of the
/// arguments, the rest being the run's; an option without its value, or
/// `--ctest-command` without `--ctest`, is an error saying so.
std::expected<CtestOptions, std::string> take_ctest_options(std::span<const std::string> arguments);

/// The tests CTest registered in the tree as programs of the run, each case
/// named as its CTest test: the per-case tests of a discovered program as
/// one program of those cases, with the arguments, working directory,
/// variables and TIMEOUTs CTest gives them, and every other test as a
/// program run whole, its one case. `scratch` holds the listings' files.
std::expected<std::vector<ForeignProgram>, std::string> ctest_programs(
    const CtestRequest& request, const std::filesystem::path& scratch);

}  // namespace bridle::runner
