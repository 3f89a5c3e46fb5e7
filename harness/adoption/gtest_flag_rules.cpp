// What an adopted program makes of GoogleTest's flags for failures,
// exceptions and death tests. GoogleTest's own code follows most of them
// unchanged inside the test's process; the adoption adds only what the
// worker processes need (the end of an escaping exception, a flag file
// found from a worker's own folder, death tests that start the program
// again), and refuses a death test style GoogleTest does not know.
#include "bridle/harness/adoption/gtest_flag_rules.hpp"

#include <array>

namespace bridle::adoption {
namespace {

using enum Following;

constexpr std::array kRules = {
    // GoogleTest traps where the failure is reported, in the test's process.
    FlagRule{"break_on_failure", "1", as_in_googletest, "--gtest_break_on_failure",
             "A failure traps (SIGTRAP), for a debugger; the trap ends the test."},
    FlagRule{"break_on_failure", "0", as_in_googletest, "", ""},
    // The case runner reports the exception as the test's end.
    FlagRule{"throw_on_failure", "1", as_in_googletest, "--gtest_throw_on_failure",
             "A failure throws out of the test, which ends with the exception."},
    FlagRule{"throw_on_failure", "0", as_in_googletest, "", ""},
    FlagRule{"catch_exceptions", "0", as_in_googletest, "--gtest_catch_exceptions=0",
             "An exception a test lets out ends its process at the throw."},
    FlagRule{"catch_exceptions", "1", as_in_googletest, "", ""},
    // GoogleTest's failures carry a stack only where it was built with
    // Abseil's symbolizer; either way the adoption shows the same text.
    FlagRule{"stack_trace_depth", "", as_in_googletest, "--gtest_stack_trace_depth=N",
             "As in GoogleTest: a stack with each failure only if it has one."},
    FlagRule{"death_test_style", "threadsafe", as_in_googletest, "", ""},
    // A worker process runs a thread of Bridle's beside its test, which a
    // child forked to run a death test's statement must not inherit.
    FlagRule{"death_test_style", "fast", with_a_difference, "--gtest_death_test_style=fast",
             "Death tests run threadsafe: a worker runs threads of Bridle's."},
    FlagRule{"death_test_style", "", refused, "",
             "GoogleTest's death tests know only fast and threadsafe"},
    FlagRule{"flagfile", "", as_in_googletest, "--gtest_flagfile=FILE",
             "Read as GoogleTest reads it; by workers, from where it started."},
};

}  // namespace

const FlagRule* rule_for(std::string_view flag, std::string_view value) {
  for (const FlagRule& rule : kRules) {
    if (rule.flag == flag && (rule.value.empty() || rule.value == value)) return &rule;
  }
  return nullptr;
}

std::span<const FlagRule> flag_rules() { return kRules; }

std::string flag_rules_help() {
  std::string text =
      "GoogleTest's flags for failures, as Bridle follows them in each test's\n"
      "worker process:\n";
  for (const FlagRule& rule : kRules) {
    if (rule.spelled.empty()) continue;
    text += "  " + std::string(rule.spelled) + "\n      " + std::string(rule.says) + "\n";
  }
  return text;
}

}  // namespace bridle::adoption
