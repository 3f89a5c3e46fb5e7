#include "runner/ctest_plan.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

namespace bridle::runner {

namespace {

using drivers::CtestTest;
using drivers::DiscoveryForm;
using drivers::ProgramRun;

constexpr DiscoveryForm kForms[] = {DiscoveryForm::googletest, DiscoveryForm::doctest,
                                    DiscoveryForm::catch2};

/// The form the driver's framework gives the tests its discovery registers.
std::optional<DiscoveryForm> form_of_driver(const FrameworkDriver& driver) {
  const std::string_view name = driver.name();
  // An adopted suite's tests are registered by GoogleTest's own discovery.
  if (name == "GoogleTest" || name == "Bridle (adopted GoogleTest)") {
    return DiscoveryForm::googletest;
  }
  if (name == "doctest") return DiscoveryForm::doctest;
  if (name.starts_with("Catch2")) return DiscoveryForm::catch2;
  return std::nullopt;
}

/// Whether some framework's discovery could have written the command: only
/// such a program is worth asking what it is.
bool may_be_discovered(const CtestTest& test) {
  for (const DiscoveryForm form : kForms)
    if (drivers::discovered_case(form, test.command)) return true;
  return false;
}

/// TIMEOUT as a deadline; CTest reads a TIMEOUT of 0 as none.
std::optional<std::chrono::milliseconds> deadline_of(const CtestTest& test) {
  if (!test.timeout || *test.timeout <= 0) return std::nullopt;
  return std::chrono::milliseconds(std::llround(*test.timeout * 1000));
}

WholeTest whole_test(const CtestTest& test) {
  WholeTest whole{.ctest_name = test.name,
                  .command = test.command,
                  .working_directory = test.working_directory,
                  .environment = variables_of(test.environment),
                  .deadline = deadline_of(test),
                  .will_fail = test.will_fail,
                  .skip_return_code = test.skip_return_code};
  return whole;
}

/// The program of the run with its listing, each listed case beside the
/// test that names it; the tests whose case the listing lacks go to
/// `unlisted`.
ProgramOfCases program_of_cases(std::span<const CtestTest> all, const ProgramRun& run,
                                const FrameworkDriver& driver, std::vector<ListedCase> listing,
                                std::span<const ProgramRun::Test> tests,
                                std::vector<std::size_t>& unlisted) {
  std::multimap<std::string_view, std::size_t> positions;
  for (std::size_t i = 0; i < listing.size(); ++i) positions.emplace(listing[i].name, i);
  std::vector<std::string> ctest_names(listing.size());
  std::vector<std::optional<std::chrono::milliseconds>> deadlines(listing.size());
  for (const auto& test : tests) {
    auto [first, last] = positions.equal_range(*test.case_name);
    if (first == last) unlisted.push_back(test.index);
    // A framework that lets two cases share a name selects both by it.
    for (auto at = first; at != last; ++at) {
      ctest_names[at->second] = test.ctest_name;
      deadlines[at->second] = deadline_of(all[test.index]);
    }
  }
  return {run.command,        run.working_directory,  variables_of(run.environment), &driver,
          std::move(listing), std::move(ctest_names), std::move(deadlines)};
}

}  // namespace

Variables variables_of(std::span<const std::string> entries) {
  Variables variables;
  for (const std::string& entry : entries) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    variables.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
  }
  return variables;
}

CtestPlan plan_ctest(std::span<const CtestTest> tests, const ProgramFacts& facts) {
  std::map<std::string, bool, std::less<>> discoverable;
  for (const CtestTest& test : tests) {
    if (test.disabled || test.command.empty()) continue;
    discoverable[test.command.front()] |= may_be_discovered(test);
  }
  std::map<std::string, const FrameworkDriver*, std::less<>> drivers;
  for (const auto& [program, may_be] : discoverable)
    drivers[program] = may_be ? facts.framework_of(program) : nullptr;
  const auto form_of = [&](const std::string& program) -> std::optional<DiscoveryForm> {
    const FrameworkDriver* driver = drivers.at(program);
    return driver ? form_of_driver(*driver) : std::nullopt;
  };

  CtestPlan plan;
  std::vector<std::size_t> whole;  // positions of the tests that run whole
  for (const ProgramRun& run : drivers::collapse_per_case_tests(tests, form_of)) {
    std::vector<ProgramRun::Test> cases;
    for (const auto& test : run.tests) {
      if (!run.form || tests[test.index].will_fail) {
        whole.push_back(test.index);
      } else {
        cases.push_back(test);
      }
    }
    if (cases.empty()) continue;
    const FrameworkDriver& driver = *drivers.at(run.command.front());
    auto listing = facts.listing_of(run, driver);
    if (!listing) {
      for (const auto& test : cases) whole.push_back(test.index);
      continue;
    }
    plan.programs.push_back(
        program_of_cases(tests, run, driver, std::move(*listing), cases, whole));
  }
  std::ranges::sort(whole);
  for (const std::size_t index : whole) plan.whole.push_back(whole_test(tests[index]));
  return plan;
}

}  // namespace bridle::runner
