#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bridle::drivers {

/// One test as CTest has it registered in a build tree.
struct CtestTest {
  std::string name;
  /// The program and its arguments; empty for a test CTest cannot run (a
  /// command whose target was never built).
  std::vector<std::string> command;
  std::optional<std::string> working_directory;
  /// ENVIRONMENT as the test sets it, each entry `NAME=value`.
  std::vector<std::string> environment;
  /// TIMEOUT in seconds, when set.
  std::optional<double> timeout;
  bool disabled = false;
  bool will_fail = false;
  std::optional<int> skip_return_code;
  std::vector<std::string> labels;
};

/// The tests of `ctest --show-only=json-v1`, in CTest's order; the error
/// says what in the document is not as that format has it.
std::expected<std::vector<CtestTest>, std::string> read_ctest_listing(std::string_view json);

}  // namespace bridle::drivers
