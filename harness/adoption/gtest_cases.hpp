#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridle/harness/case.hpp"

namespace bridle::adoption {

/// One GoogleTest test as a Bridle case.
struct AdoptedTest {
  testing::TestSuite* suite = nullptr;
  testing::TestInfo* test = nullptr;
};

/// The program's GoogleTest tests that pass --gtest_filter, in GoogleTest's
/// order (suites as first registered, tests as defined), each a case named
/// as GoogleTest names it: `Suite.Name`, `Prefix/Suite.Name/0`,
/// `Suite/0.Name`. A test whose suite or name starts with `DISABLED_` is an
/// ignored case.
class AdoptedTable {
 public:
  /// Takes the tests GoogleTest registered; `row_body` runs the case of a
  /// row, the test's place in `tests()`.
  explicit AdoptedTable(RowBody row_body);

  const std::vector<AdoptedTest>& tests() const { return tests_; }
  const std::vector<CaseDescriptor>& cases() const { return cases_; }
  /// The program's tests that --gtest_filter leaves out.
  std::size_t filtered_out() const { return filtered_out_; }

 private:
  std::vector<AdoptedTest> tests_;
  std::vector<CaseDescriptor> cases_;
  std::size_t filtered_out_ = 0;
  /// The names the descriptors and their classes view, one after another;
  /// never grown once the first is viewed.
  std::string names_;
};

/// Whether GoogleTest counts a test as disabled: its suite or its name
/// starts with `DISABLED_`.
bool is_disabled(std::string_view suite_name, std::string_view test_name);

/// The tests as --gtest_list_tests prints them: each suite's name and a
/// dot, then each test indented by two spaces, each with the type or value
/// parameter as a comment where it has one.
std::string googletest_listing(const AdoptedTable& table);

}  // namespace bridle::adoption
