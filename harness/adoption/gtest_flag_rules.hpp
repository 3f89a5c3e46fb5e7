#pragma once

#include <span>
#include <string>
#include <string_view>

namespace bridle::adoption {

/// How an adopted program follows one of GoogleTest's flags that change
/// what a failure, an exception or a death test does. Bridle runs each
/// test in a worker process it supervises: where GoogleTest would end the
/// program, the flag ends the test's process, which fails that test alone.
enum class Following {
  /// As GoogleTest follows it, within the test's process.
  as_in_googletest,
  /// Otherwise than GoogleTest, as the rule says, with the same outcome.
  with_a_difference,
  /// Not at all: the run stops before any test with an error.
  refused,
};

struct FlagRule {
  /// The flag's name after `--gtest_`.
  std::string_view flag;
  /// The value the rule is for, as GoogleTest holds it (a boolean as 0 or
  /// 1); empty for every value that no row above it names.
  std::string_view value;
  Following following;
  /// The flag as `--bridle_help` shows it.
  std::string_view spelled;
  /// What it does under Bridle, or why it cannot be followed; empty where
  /// it does nothing (GoogleTest's default).
  std::string_view says;
};

/// The rule for a flag and its value: the first row of the table that names
/// both. Null for a flag the table does not hold.
const FlagRule* rule_for(std::string_view flag, std::string_view value);

/// Every rule, as `--bridle_help` lists those that say something.
std::span<const FlagRule> flag_rules();

/// What `--bridle_help` says of the flags: each rule that does something,
/// its spelling and then what it does.
std::string flag_rules_help();

}  // namespace bridle::adoption
