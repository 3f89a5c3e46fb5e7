/*
 * Reads the check source as text and compares each descriptor with it, so moving a case name
 * without updating the table fails here. CHECK_SOURCE_FILE must be defined at compile time.
 */
#include "handoff_integration/check_case_table.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> check_source_lines() {
  std::ifstream source(CHECK_SOURCE_FILE);
  std::vector<std::string> lines;
  for (std::string line; std::getline(source, line);) lines.push_back(line);
  return lines;
}

// Every descriptor points at the real position of its name in the check source.
TEST(CaseTable, PositionsAreThoseOfTheCheckSource) {
  auto lines = check_source_lines();
  // A source that cannot be opened yields no lines and stops the test here.
  ASSERT_FALSE(lines.empty());
  for (const auto& descriptor : handoff_integration::case_table()) {
    ASSERT_LE(descriptor.start_line, lines.size()) << descriptor.name;
    // Descriptor lines and columns count from 1, the vector and string from 0.
    const std::string& line = lines[descriptor.start_line - 1];
    EXPECT_EQ(line.substr(descriptor.start_column - 1, descriptor.name.size()), descriptor.name)
        << "line " << descriptor.start_line << ": " << line;
    EXPECT_EQ(descriptor.end_line, descriptor.start_line);
    EXPECT_EQ(descriptor.end_column, descriptor.start_column + descriptor.name.size());
    EXPECT_EQ(descriptor.source_path, "tests\\handoff_integration.cpp");
    EXPECT_EQ(descriptor.kind, bridle::CaseKind::integration);
    EXPECT_FALSE(descriptor.ignore);
  }
}

}  // namespace
