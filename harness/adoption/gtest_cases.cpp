#include "bridle/harness/adoption/gtest_cases.hpp"

#include <cstring>

#include "bridle/harness/adoption/gtest_access.hpp"

namespace bridle::adoption {
namespace {

constexpr std::string_view kDisabledPrefix = "DISABLED_";

}  // namespace

bool is_disabled(std::string_view suite_name, std::string_view test_name) {
  return suite_name.starts_with(kDisabledPrefix) || test_name.starts_with(kDisabledPrefix);
}

namespace {

/// Calls `take(suite, test)` for each test the filter selects, in
/// GoogleTest's order.
template <class Take>
void for_each_selected(Take take) {
  const testing::UnitTest& program = *testing::UnitTest::GetInstance();
  for (int s = 0; s < program.total_test_suite_count(); ++s) {
    // GoogleTest's own objects, never const themselves.
    auto* suite = const_cast<testing::TestSuite*>(program.GetTestSuite(s));
    for (int t = 0; t < suite->total_test_count(); ++t) {
      auto* test = const_cast<testing::TestInfo*>(suite->GetTestInfo(t));
      if (filter_matches(test->test_suite_name(), test->name())) take(suite, test);
    }
  }
}

}  // namespace

AdoptedTable::AdoptedTable(RowBody row_body) {
  // The names in one block, sized first, so that the views into it stay put.
  std::size_t name_bytes = 0;
  std::size_t count = 0;
  for_each_selected([&](testing::TestSuite*, testing::TestInfo* test) {
    name_bytes += std::strlen(test->test_suite_name()) + 1 + std::strlen(test->name());
    ++count;
  });
  names_.reserve(name_bytes);
  tests_.reserve(count);
  cases_.reserve(count);
  for_each_selected([&](testing::TestSuite* suite, testing::TestInfo* test) {
    const std::size_t start = names_.size();
    names_.append(test->test_suite_name()).append(".").append(test->name());
    const std::string_view name = std::string_view(names_).substr(start);
    // GoogleTest keeps the file's name as long as the test.
    const std::string_view file = test->file() != nullptr ? test->file() : "";
    CaseOptions options;
    options.ignore = is_disabled(test->test_suite_name(), test->name());
    CaseDescriptor descriptor =
        case_descriptor(name, file, static_cast<unsigned>(test->line()), 1, nullptr, options);
    descriptor.class_name = test->test_suite_name();
    descriptor.row_body = row_body;
    descriptor.row = tests_.size();
    tests_.push_back({suite, test});
    cases_.push_back(descriptor);
  });
}

std::string googletest_listing(const AdoptedTable& table) {
  std::string listing;
  const testing::TestSuite* current = nullptr;
  for (const AdoptedTest& adopted : table.tests()) {
    if (adopted.suite != current) {
      current = adopted.suite;
      listing += std::string(current->name()) + ".";
      if (current->type_param() != nullptr) {
        listing += "  # TypeParam = " + std::string(current->type_param());
      }
      listing += "\n";
    }
    listing += "  " + std::string(adopted.test->name());
    if (adopted.test->value_param() != nullptr) {
      listing += "  # GetParam() = " + std::string(adopted.test->value_param());
    }
    listing += "\n";
  }
  return listing;
}

}  // namespace bridle::adoption
