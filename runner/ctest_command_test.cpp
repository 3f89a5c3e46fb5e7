#include "runner/ctest_command.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bridle::runner::CtestOptions;
using bridle::runner::CtestRequest;

// The CTest options leave the run's own line as it was, wherever they
// stand; one without its value says so.
TEST(CtestCommand, TakesTheCtestOptionsOutOfTheLine) {
  using Line = std::vector<std::string>;
  struct Row {
    Line arguments;
    std::expected<CtestOptions, std::string> options;
  };
  const Row rows[] = {
      {{"./prog", "--list"}, CtestOptions{{"./prog", "--list"}, std::nullopt}},
      {{"--ctest", "build", "--exact", "adds"},
       CtestOptions{{"--exact", "adds"}, CtestRequest{"build", std::nullopt}}},
      {{"adds", "--ctest-command", "/opt/ctest", "--ctest", "b", "--test-threads", "2"},
       CtestOptions{{"adds", "--test-threads", "2"}, CtestRequest{"b", "/opt/ctest"}}},
      // A value that looks like an option is still the value.
      {{"--ctest", "--list"}, CtestOptions{{}, CtestRequest{"--list", std::nullopt}}},
      {{"--list", "--ctest"}, std::unexpected("--ctest takes a build directory")},
      {{"--ctest", "b", "--ctest-command"}, std::unexpected("--ctest-command takes a program")},
      {{"--ctest-command", "ctest", "./prog"},
       std::unexpected("--ctest-command names the ctest of a --ctest BUILD_DIR")},
  };
  for (const Row& row : rows)
    EXPECT_EQ(bridle::runner::take_ctest_options(row.arguments), row.options) << (&row - rows);
}

}  // namespace
