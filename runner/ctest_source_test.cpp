#include "runner/ctest_source.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bridle::runner::ctest_candidates;
using bridle::runner::CtestWhereabouts;

std::string shown(const std::vector<std::filesystem::path>& candidates) {
  std::string text;
  for (const auto& candidate : candidates) text += "[" + candidate.generic_string() + "]";
  return text;
}

// The option, then the variable, is taken alone; else the ctest beside the
// tree's cmake comes before those on PATH.
TEST(CtestCandidates, OptionThenVariableThenBesideCmakeThenPath) {
  const std::string cache =
      "# This is the CMakeCache file.\n"
      "CMAKE_COMMAND_EXTRA:STRING=/not/this\n"
      "CMAKE_COMMAND:INTERNAL=/opt/cmake-3.28/bin/cmake\r\n"
      "CMAKE_CTEST_COMMAND:FILEPATH=/ignored/ctest\n";
  struct Row {
    CtestWhereabouts where;
    std::string candidates;
  };
  const Row rows[] = {
      {{.option = "/o/ctest", .variable = "/v/ctest", .cmake_cache = cache, .path = "/usr/bin"},
       "[/o/ctest]"},
      {{.option = std::nullopt, .variable = "/v/ctest", .cmake_cache = cache, .path = "/usr/bin"},
       "[/v/ctest]"},
      {{.option = std::nullopt, .variable = "", .cmake_cache = cache, .path = "/a::/b/"},
       "[/opt/cmake-3.28/bin/ctest][/a/ctest][/b/ctest]"},
      {{.option = std::nullopt,
        .variable = std::nullopt,
        .cmake_cache = "",
        .path = "C:/cm/bin;D:/x",
        .separator = ';',
        .suffix = ".exe"},
       "[C:/cm/bin/ctest.exe][D:/x/ctest.exe]"},
      {{.option = std::nullopt, .variable = std::nullopt, .cmake_cache = "", .path = ""}, ""},
  };
  for (const Row& row : rows) EXPECT_EQ(shown(ctest_candidates(row.where)), row.candidates);
}

}  // namespace
