#include "bridle/harness/drivers/discovered_tests.hpp"

#include <map>
#include <string_view>
#include <tuple>

namespace bridle::drivers {
namespace {

/// Undoes the backslashes a discovery script puts before the characters
/// its framework's filter would read.
std::string unescaped(std::string_view name, std::string_view escaped_characters) {
  std::string plain;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 1 < name.size() &&
        escaped_characters.find(name[i + 1]) != std::string_view::npos) {
      ++i;
    }
    plain += name[i];
  }
  return plain;
}

/// GoogleTest's filter selects one test when it names one: no pattern
/// characters, no negative part, no second pattern.
bool names_one_test(std::string_view filter) {
  return !filter.empty() && filter.find_first_of("*?:-") == std::string_view::npos;
}

/// Whether a name holds one of `characters` that no backslash escapes:
/// discovery escapes what the framework's filter reads, so such a name is
/// a pattern somebody wrote, not a case discovery found.
bool has_unescaped(std::string_view name, std::string_view characters) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\') {
      ++i;
    } else if (characters.find(name[i]) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

std::optional<DiscoveredCase> googletest_case(std::span<const std::string> command) {
  std::optional<std::string> name;
  bool disabled_too = false;
  DiscoveredCase found;
  for (std::size_t i = 0; i < command.size(); ++i) {
    std::string_view argument = command[i];
    if (i > 0 && argument.starts_with("--gtest_filter=")) {
      if (name) return std::nullopt;
      name = std::string(argument.substr(15));
    } else if (i > 0 && argument == "--gtest_also_run_disabled_tests") {
      disabled_too = true;
    } else if (i > 0 && argument.starts_with("--gtest_output=")) {
      // A report file per case: the run writes its own.
    } else {
      found.program_command.push_back(command[i]);
    }
  }
  if (!name || !disabled_too || !names_one_test(*name)) return std::nullopt;
  found.case_name = *name;
  return found;
}

std::optional<DiscoveredCase> doctest_case(std::span<const std::string> command) {
  std::optional<std::string> name;
  DiscoveredCase found;
  for (std::size_t i = 0; i < command.size(); ++i) {
    std::string_view argument = command[i];
    if (i > 0 && argument.starts_with("--test-case=")) {
      if (name || has_unescaped(argument.substr(12), ",*?")) return std::nullopt;
      name = unescaped(argument.substr(12), ",");
    } else if (i > 0 && (argument == "--reporters=junit" || argument.starts_with("--out="))) {
      // The JUnit report file per case that discovery may ask for.
    } else {
      found.program_command.push_back(command[i]);
    }
  }
  if (!name || name->empty()) return std::nullopt;
  found.case_name = *name;
  return found;
}

std::optional<DiscoveredCase> catch2_case(std::span<const std::string> command) {
  if (command.size() < 2 || command[1].empty() || command[1].starts_with("-") ||
      command[1].starts_with("~") || has_unescaped(command[1], ",[]")) {
    return std::nullopt;
  }
  DiscoveredCase found;
  found.case_name = unescaped(command[1], "\\,[]");
  found.program_command.push_back(command[0]);
  for (std::size_t i = 2; i < command.size(); ++i) {
    std::string_view argument = command[i];
    // The report file per case, as one argument or as two.
    if (argument.starts_with("--out ")) continue;
    if (argument == "--out" || argument == "-o") {
      ++i;
      continue;
    }
    found.program_command.push_back(command[i]);
  }
  return found;
}

using RunKey = std::tuple<std::vector<std::string>, std::optional<std::string>,
                          std::vector<std::string>, DiscoveryForm>;

}  // namespace

std::optional<DiscoveredCase> discovered_case(DiscoveryForm form,
                                              std::span<const std::string> command) {
  switch (form) {
    case DiscoveryForm::googletest:
      return googletest_case(command);
    case DiscoveryForm::doctest:
      return doctest_case(command);
    case DiscoveryForm::catch2:
      return catch2_case(command);
  }
  return std::nullopt;
}

std::vector<ProgramRun> collapse_per_case_tests(std::span<const CtestTest> tests,
                                                const FormOf& form_of) {
  std::vector<ProgramRun> runs;
  std::map<RunKey, std::size_t> run_of;
  for (std::size_t index = 0; index < tests.size(); ++index) {
    const CtestTest& test = tests[index];
    if (test.disabled || test.command.empty()) continue;
    std::optional<DiscoveryForm> form = form_of(test.command.front());
    std::optional<DiscoveredCase> selected;
    if (form) selected = discovered_case(*form, test.command);
    if (!selected) {
      runs.push_back({test.command,
                      test.working_directory,
                      test.environment,
                      std::nullopt,
                      {{test.name, std::nullopt, index}}});
      continue;
    }
    RunKey key{selected->program_command, test.working_directory, test.environment, *form};
    auto [at, added] = run_of.try_emplace(key, runs.size());
    if (added) {
      runs.push_back(
          {selected->program_command, test.working_directory, test.environment, form, {}});
    }
    runs[at->second].tests.push_back({test.name, selected->case_name, index});
  }
  return runs;
}

}  // namespace bridle::drivers
