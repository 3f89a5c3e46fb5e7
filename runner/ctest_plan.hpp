#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bridle/harness/drivers/ctest_listing.hpp"
#include "bridle/harness/drivers/discovered_tests.hpp"
#include "bridle/harness/drivers/framework_driver.hpp"
#include "runner/batch_plan.hpp"
#include "runner/whole_test_facts.hpp"

namespace bridle::runner {

/// CTest's ENVIRONMENT entries as variables; an entry without a name is
/// left out.
Variables variables_of(std::span<const std::string> entries);

/// A program whose registered cases run through its framework's driver.
struct ProgramOfCases {
  /// The program and the arguments its tests give beside the case selection.
  std::vector<std::string> command;
  std::optional<std::string> working_directory;
  Variables environment;
  const FrameworkDriver* driver = nullptr;
  /// The program's listing, as its driver read it.
  std::vector<ListedCase> cases;
  /// Beside each listed case, the CTest test that registered it; empty for
  /// a case no test registered (filtered at discovery, or added since),
  /// which neither runs nor is reported.
  std::vector<std::string> ctest_names;
  /// Beside each case, the TIMEOUT of the test that registered it.
  std::vector<std::optional<std::chrono::milliseconds>> deadlines;
};

/// What `bridle run --ctest` runs of a build tree.
struct CtestPlan {
  std::vector<ProgramOfCases> programs;
  std::vector<WholeTest> whole;
};

/// What the planner asks of the programs themselves; each is asked once
/// per program (framework) or per run (listing).
struct ProgramFacts {
  /// The framework of the program at this path; null for none known.
  std::function<const FrameworkDriver*(const std::string& program)> framework_of;
  /// The program's listing when run with the run's arguments, working
  /// directory and environment; none when it cannot be listed.
  std::function<std::optional<std::vector<ListedCase>>(const drivers::ProgramRun& run,
                                                       const FrameworkDriver& driver)>
      listing_of;
};

/// The tree's tests as runs. A program's per-case tests, as its framework's
/// discovery registers them, become one run of exactly the cases they name;
/// every other test runs whole: a program of no known framework, a command
/// of another form, a test marked WILL_FAIL (whose verdict CTest inverts),
/// a case the program does not list (as CTest would run it) and the tests
/// of a program that cannot be listed. DISABLED tests and tests without a
/// command are left out. Only programs whose commands have a discovered
/// form are asked their framework.
CtestPlan plan_ctest(std::span<const drivers::CtestTest> tests, const ProgramFacts& facts);

}  // namespace bridle::runner
