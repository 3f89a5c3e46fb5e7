#include "bridle/harness/adoption/gtest_cases.hpp"

#include "bridle/harness/adoption/gtest_access.hpp"
#include "bridle/harness/adoption/gtest_listing.hpp"

namespace bridle::adoption {
namespace {

constexpr std::string_view kDisabledPrefix = "DISABLED_";

}  // namespace

bool is_disabled(std::string_view suite_name, std::string_view test_name) {
  return suite_name.starts_with(kDisabledPrefix) || test_name.starts_with(kDisabledPrefix);
}

namespace {

/// Calls `take(suite, test)` for each test the filter selects, in
/// GoogleTest's order; returns how many it left out.
template <class Take>
std::size_t for_each_selected(Take take) {
  const testing::UnitTest& program = *testing::UnitTest::GetInstance();
  std::size_t left_out = 0;
  for (int s = 0; s < program.total_test_suite_count(); ++s) {
    // GoogleTest's own objects, never const themselves.
    auto* suite = const_cast<testing::TestSuite*>(program.GetTestSuite(s));
    for (int t = 0; t < suite->total_test_count(); ++t) {
      auto* test = const_cast<testing::TestInfo*>(suite->GetTestInfo(t));
      if (filter_matches(test->test_suite_name(), test->name())) {
        take(suite, test);
      } else {
        ++left_out;
      }
    }
  }
  return left_out;
}

}  // namespace

AdoptedTable::AdoptedTable(RowBody row_body) {
  // The names go into one block first, "Suite.Name" after one another; the
  // descriptors view them once the block no longer grows.
  struct NameEnds {
    std::size_t suite;
    std::size_t test;
  };
  std::vector<NameEnds> ends;
  filtered_out_ = for_each_selected([&](testing::TestSuite* suite, testing::TestInfo* test) {
    const std::size_t suite_end = names_.append(test->test_suite_name()).size();
    ends.push_back({suite_end, names_.append(".").append(test->name()).size()});
    tests_.push_back({suite, test});
  });
  cases_.reserve(tests_.size());
  const std::string_view names = names_;
  std::size_t start = 0;
  for (std::size_t row = 0; row < tests_.size(); ++row) {
    const testing::TestInfo* test = tests_[row].test;
    const std::string_view name = names.substr(start, ends[row].test - start);
    const std::string_view suite_name = names.substr(start, ends[row].suite - start);
    start = ends[row].test;
    // GoogleTest keeps the file's name as long as the test.
    const std::string_view file = test->file() != nullptr ? test->file() : "";
    CaseOptions options;
    options.ignore = is_disabled(suite_name, name.substr(suite_name.size() + 1));
    CaseDescriptor descriptor =
        case_descriptor(name, file, static_cast<unsigned>(test->line()), 1, nullptr, options);
    descriptor.class_name = suite_name;
    descriptor.row_body = row_body;
    descriptor.row = row;
    cases_.push_back(descriptor);
  }
}

std::string googletest_listing(const AdoptedTable& table) {
  std::string listing;
  const testing::TestSuite* current = nullptr;
  for (const AdoptedTest& adopted : table.tests()) {
    if (adopted.suite != current) {
      current = adopted.suite;
      listing += std::string(current->name()) + ".";
      if (current->type_param() != nullptr) {
        listing += "  # TypeParam = " + googletest_one_line(current->type_param());
      }
      listing += "\n";
    }
    listing += "  " + std::string(adopted.test->name());
    if (adopted.test->value_param() != nullptr) {
      listing += "  # GetParam() = " + googletest_one_line(adopted.test->value_param());
    }
    listing += "\n";
  }
  return listing;
}

}  // namespace bridle::adoption
