#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bridle {

/// Every environment variable the harness reads. The temporary folder's
/// variables (TEST_TMPDIR, TMPDIR) are the platform's, which makes the
/// folders; the Windows worker's pipe handles travel in the platform's own.
enum class Variable : std::size_t {
  dev_build,
  no_capture,
  shuffle,
  shuffle_seed,
  test_threads,
  time_unit,
  time_integration,
  time_doc,
  partition,
  bazel_total_shards,
  bazel_shard_index,
  gtest_total_shards,
  gtest_shard_index,
  bazel_test_only,
  retries,
  flaky_result,
  repeat,
  case_timeout,
  stack_size,
  backtrace,
  isolate,
  discovery,
  worker,
  bazel_shard_status_file,
  gtest_shard_status_file,
  xml_output_file,
  premature_exit_file,
  worker_processes,
  shared_process,
  shared_suites,
};

/// How a variable's bytes become its text.
enum class ValueRule {
  /// Unset and empty are unset; bytes that are not UTF-8 are an error that
  /// names the variable and its form.
  strict,
  /// The command line's own variables, as their callers have always set
  /// them: present is set, the empty value included; bytes that are not
  /// UTF-8 count as unset.
  present_is_set,
};

/// A variable's name, the form of its value as an error says it, and the
/// rule its value is read by.
struct VariableForm {
  Variable variable;
  std::string_view name;
  std::string_view form;
  ValueRule rule;
};

/// The one table of the harness's variables, in the order of the enum. The
/// command line's own variables come first and keep the rule they have
/// always had; every later one is read strictly.
inline constexpr std::array kVariables = {
    VariableForm{Variable::dev_build, "HARNESS_DEV_BUILD", "any value", ValueRule::present_is_set},
    VariableForm{Variable::no_capture, "HARNESS_NOCAPTURE", "`0`, or any other value for on",
                 ValueRule::present_is_set},
    VariableForm{Variable::shuffle, "HARNESS_SHUFFLE", "`0`, or any other value for on",
                 ValueRule::present_is_set},
    VariableForm{Variable::shuffle_seed, "HARNESS_SHUFFLE_SEED", "a number",
                 ValueRule::present_is_set},
    VariableForm{Variable::test_threads, "HARNESS_TEST_THREADS", "a positive integer",
                 ValueRule::present_is_set},
    VariableForm{Variable::time_unit, "HARNESS_TIME_UNIT", "`WARN,CRITICAL` in milliseconds",
                 ValueRule::present_is_set},
    VariableForm{Variable::time_integration, "HARNESS_TIME_INTEGRATION",
                 "`WARN,CRITICAL` in milliseconds", ValueRule::present_is_set},
    VariableForm{Variable::time_doc, "HARNESS_TIME_DOC", "`WARN,CRITICAL` in milliseconds",
                 ValueRule::present_is_set},
    VariableForm{Variable::partition, "HARNESS_PARTITION",
                 "`hash:K/N`, `slice:K/N` or `order:K/N` with 1 <= K <= N", ValueRule::strict},
    VariableForm{Variable::bazel_total_shards, "TEST_TOTAL_SHARDS", "a number of shards above 0",
                 ValueRule::strict},
    VariableForm{Variable::bazel_shard_index, "TEST_SHARD_INDEX", "a shard index from 0",
                 ValueRule::strict},
    VariableForm{Variable::gtest_total_shards, "GTEST_TOTAL_SHARDS", "a number of shards above 0",
                 ValueRule::strict},
    VariableForm{Variable::gtest_shard_index, "GTEST_SHARD_INDEX", "a shard index from 0",
                 ValueRule::strict},
    VariableForm{Variable::bazel_test_only, "TESTBRIDGE_TEST_ONLY", "a name filter",
                 ValueRule::strict},
    VariableForm{Variable::retries, "HARNESS_RETRIES",
                 "a number of tries after the first, up to 1000000", ValueRule::strict},
    VariableForm{Variable::flaky_result, "HARNESS_FLAKY_RESULT", "`pass` or `fail`",
                 ValueRule::strict},
    VariableForm{Variable::repeat, "HARNESS_REPEAT", "a number of runs from 1 to 1000000",
                 ValueRule::strict},
    VariableForm{Variable::case_timeout, "HARNESS_CASE_TIMEOUT",
                 "a number of seconds such as 2 or 0.5 (0: no deadline)", ValueRule::strict},
    VariableForm{Variable::stack_size, "HARNESS_STACK_SIZE", "a number of bytes",
                 ValueRule::strict},
    VariableForm{Variable::backtrace, "HARNESS_BACKTRACE", "`0`, or any other value for on",
                 ValueRule::strict},
    VariableForm{Variable::isolate, "HARNESS_ISOLATE", "`0`, or any other value for on",
                 ValueRule::strict},
    VariableForm{Variable::discovery, "HARNESS_DISCOVERY", "any value", ValueRule::strict},
    VariableForm{Variable::worker, "HARNESS_WORKER", "what a supervising harness sets",
                 ValueRule::strict},
    VariableForm{Variable::bazel_shard_status_file, "TEST_SHARD_STATUS_FILE", "a file path",
                 ValueRule::strict},
    VariableForm{Variable::gtest_shard_status_file, "GTEST_SHARD_STATUS_FILE", "a file path",
                 ValueRule::strict},
    VariableForm{Variable::xml_output_file, "XML_OUTPUT_FILE", "a file path", ValueRule::strict},
    VariableForm{Variable::premature_exit_file, "TEST_PREMATURE_EXIT_FILE", "a file path",
                 ValueRule::strict},
    VariableForm{Variable::worker_processes, "HARNESS_WORKER_PROCESSES",
                 "a number of processes above 0", ValueRule::strict},
    VariableForm{Variable::shared_process, "HARNESS_SHARED_PROCESS",
                 "`0`, or any other value for on", ValueRule::strict},
    VariableForm{Variable::shared_suites, "HARNESS_SHARED_SUITES",
                 "test suite names as --gtest_filter takes them, such as `Parser*:Math`",
                 ValueRule::strict},
};

constexpr const VariableForm& variable_form(Variable variable) {
  return kVariables[static_cast<std::size_t>(variable)];
}

constexpr std::string_view variable_name(Variable variable) { return variable_form(variable).name; }

/// The harness's variables as the process found them, read once, through
/// the platform's reader, before the settings are built. Each variable's
/// text follows its row's rule (Windows cannot hold an empty value, so
/// there both rules read alike); what a value means is each reader's.
class HarnessEnvironment {
 public:
  /// Reads every variable of the table.
  static HarnessEnvironment read();
  /// Given values, the rest unset.
  explicit HarnessEnvironment(std::vector<std::pair<Variable, std::string>> values = {});

  /// The variable's bytes as they are, for a value the harness set itself
  /// (the worker's mark, which holds a path); nothing when unset or empty.
  std::optional<std::string> bytes(Variable variable) const;
  /// The variable's text by its rule: strictly, nothing when it is unset
  /// or empty and the error's message when it is not UTF-8; present is
  /// set, the empty text included, and nothing when unset or not UTF-8.
  std::expected<std::optional<std::string>, std::string> text(Variable variable) const;
  /// The text of a variable read by `present_is_set`, which is never an
  /// error: nothing when it is unset or not UTF-8.
  std::optional<std::string> present_text(Variable variable) const;
  /// Whether such a variable is present with any text but `0`.
  bool present_flag(Variable variable) const;
  /// Whether the variable's text is anything but `0`.
  std::expected<bool, std::string> flag(Variable variable) const;
  /// The variable as a number in the harness's number syntax, from `least`
  /// to `most`; outside that, the error's message names its form.
  std::expected<std::optional<std::uint64_t>, std::string> number(
      Variable variable, std::uint64_t least = 0, std::uint64_t most = UINT64_MAX) const;

 private:
  std::array<std::optional<std::string>, kVariables.size()> values_;
};

/// The message of a value that is not of its variable's form: "NAME is
/// `value`, should be FORM".
std::string bad_variable_value(Variable variable, std::string_view value);

}  // namespace bridle
