#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bridle {

/// One option a command line may carry.
struct OptionSpec {
  /// One letter, or empty.
  std::string_view short_name;
  /// Two or more characters, or empty.
  std::string_view long_name;
  /// The argument's hint in the help; empty when the option takes none.
  std::string_view hint;
  bool repeatable = false;
  /// One or more lines of description; the help re-flows its words.
  std::string_view help;

  bool takes_argument() const { return !hint.empty(); }
};

/// Which options a command line gave, with their arguments, and its free
/// arguments, all in command-line order.
class ArgumentReader;

class ReadResult {
 public:
  explicit ReadResult(std::span<const OptionSpec> table);

  /// How often the option named (by its long or its short name) was given.
  std::size_t count(std::string_view name) const;
  bool given(std::string_view name) const { return count(name) > 0; }
  /// The option's arguments.
  const std::vector<std::string>& values(std::string_view name) const;
  /// The option's first argument, when it was given.
  std::optional<std::string> value(std::string_view name) const;
  const std::vector<std::string>& free_arguments() const { return free_; }

 private:
  friend class ArgumentReader;
  std::size_t index_of(std::string_view name) const;

  std::span<const OptionSpec> table_;
  std::vector<std::vector<std::string>> values_;
  std::vector<std::size_t> counts_;
  std::vector<std::string> free_;
};

/// Reads the arguments after the program path against the table, or gives the
/// message of the first syntax error.
std::expected<ReadResult, std::string> read_arguments(std::span<const OptionSpec> table,
                                                      std::span<const std::string> arguments);

/// The brief, an empty line, "Options:" and one block per option.
std::string help_text(std::string_view brief, std::span<const OptionSpec> table);

}  // namespace bridle
