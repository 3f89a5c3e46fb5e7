#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bridle::runner {

/// Variables as a test sets them: CTest's `NAME=value` entries, split.
using Variables = std::vector<std::pair<std::string, std::string>>;

/// A CTest test that runs its command whole, as CTest runs it: its process's
/// ending is its verdict.
struct WholeTest {
  std::string ctest_name = {};
  /// The program and its arguments.
  std::vector<std::string> command = {};
  std::optional<std::string> working_directory = {};
  Variables environment = {};
  /// TIMEOUT; none where CTest gives the test no limit of its own.
  std::optional<std::chrono::milliseconds> deadline = {};
  bool will_fail = false;
  std::optional<int> skip_return_code = {};
  bool operator==(const WholeTest&) const = default;
};

}  // namespace bridle::runner
