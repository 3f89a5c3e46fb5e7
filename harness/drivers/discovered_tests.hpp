#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bridle/harness/drivers/ctest_listing.hpp"

namespace bridle::drivers {

/// The frameworks whose CMake discovery registers a CTest test per case,
/// each in its own form: GoogleTest's `--gtest_filter=NAME
/// --gtest_also_run_disabled_tests`, doctest's `--test-case=NAME`, Catch2's
/// test name as the program's first argument.
enum class DiscoveryForm { googletest, doctest, catch2 };

/// A per-case test taken apart: the case it selects, as the framework
/// names it, and the command that runs the program without selecting
/// (nor the per-case report file discovery may add).
struct DiscoveredCase {
  std::string case_name;
  std::vector<std::string> program_command;
};

/// The case a test's command selects, when the command has the form the
/// framework's discovery gives it; nothing otherwise.
std::optional<DiscoveredCase> discovered_case(DiscoveryForm form,
                                              std::span<const std::string> command);

/// One program to run once, for the cases of all the tests CTest has of it.
struct ProgramRun {
  std::vector<std::string> command;
  std::optional<std::string> working_directory;
  std::vector<std::string> environment;
  /// Present when the program's cases are run through its framework.
  std::optional<DiscoveryForm> form;
  /// Each CTest test the run stands for, with the case it selects (none
  /// for a test that runs the program whole).
  struct Test {
    std::string ctest_name;
    std::optional<std::string> case_name;
    /// Where the test stands in the tests given, for its other properties.
    std::size_t index = 0;
  };
  std::vector<Test> tests;
};

/// Tells a program's framework from its path, as the drivers find it.
using FormOf = std::function<std::optional<DiscoveryForm>(const std::string& program)>;

/// The tree's tests as program runs: the per-case tests of one program,
/// with one working directory, environment and remaining arguments, become
/// one run of those cases; every other test runs whole, as one of its own.
/// Runs keep the order of their first test; disabled tests and tests
/// without a command are left out.
std::vector<ProgramRun> collapse_per_case_tests(std::span<const CtestTest> tests,
                                                const FormOf& form_of);

}  // namespace bridle::drivers
