#include "bridle/harness/case_table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <ranges>
#include <string_view>
#include <vector>

namespace {

using bridle::CaseDescriptor;
using bridle::CaseTable;

// So that the standard range algorithms take a table.
static_assert(std::ranges::forward_range<CaseTable>);
static_assert(std::ranges::sized_range<const CaseTable>);

std::vector<std::string_view> names_of(CaseTable table) {
  std::vector<std::string_view> names;
  for (const CaseDescriptor& descriptor : table) names.push_back(descriptor.name);
  return names;
}

TEST(CaseTable, ViewsAnArrayInItsOrder) {
  std::array<CaseDescriptor, 3> cases{};
  cases[0].name = "alpha";
  cases[1].name = "beta";
  cases[2].name = "gamma";
  CaseTable table = cases;
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(&table[1], &cases[1]);
  EXPECT_EQ(names_of(table), (std::vector<std::string_view>{"alpha", "beta", "gamma"}));
}

// Registered cases are viewed where they stand, in the order of the
// addresses, not the order of the descriptors in memory.
TEST(CaseTable, ViewsDescriptorsThroughTheirAddresses) {
  std::array<CaseDescriptor, 3> cases{};
  cases[0].name = "gamma";
  cases[1].name = "alpha";
  cases[2].name = "beta";
  const std::array<const CaseDescriptor*, 3> addresses{&cases[1], &cases[2], &cases[0]};
  CaseTable table(addresses);
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(&table[0], &cases[1]);
  EXPECT_EQ(&*table.begin(), &cases[1]);
  EXPECT_EQ(names_of(table), (std::vector<std::string_view>{"alpha", "beta", "gamma"}));
}

TEST(CaseTable, EmptyTableHasNoCases) {
  CaseTable table;
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.begin(), table.end());
  EXPECT_TRUE(names_of(std::vector<CaseDescriptor>{}).empty());
}

}  // namespace
