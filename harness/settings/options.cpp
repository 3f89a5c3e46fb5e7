#include "bridle/harness/settings/options.hpp"

#include <cassert>

#include "bridle/harness/settings/option_suggestion.hpp"

namespace bridle {
namespace {

constexpr std::size_t kDescriptionColumn = 24;
constexpr std::size_t kDescriptionWidth = 54;

std::string_view display_name(const OptionSpec& option) {
  return option.long_name.empty() ? option.short_name : option.long_name;
}

/// The length of the UTF-8 character at the start of `text`.
std::size_t first_character_length(std::string_view text) {
  // Without the cast, a char that is signed would make bytes from 0x80 up negative, and they would
  // count as one-byte characters. 'ü' starts with 0xC3, below 0xE0, so its length is 2. The text
  // must not be empty; a character cut off at the end is held to the bytes left.
  auto lead = static_cast<unsigned char>(text.front());
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(length, text.size());
}

// Counts the bytes that do not continue a character (top bits other than 10), so 'ü' counts once
// though it has two bytes. Padding and wrapping measure with this.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The parts are views into `text`. Neighbouring separators give empty parts, which
// description_rows skips.
std::vector<std::string_view> split(std::string_view text, auto is_separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Running one step past the end pushes the last part, which no separator closes; the size test
  // comes first so that text[i] is not read there.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || is_separator(text[i])) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

/// The description's words in rows of at most 54 characters, line by line.
std::vector<std::string> description_rows(std::string_view help) {
  std::vector<std::string> rows;
  for (auto line : split(trim(help), [](char c) { return c == '\n'; })) {
    std::string row;
    for (auto word : split(line, is_blank)) {
      if (word.empty()) continue;
      // The 1 is the joining space: a row of 48 characters refuses a word of 6, as that makes 55.
      // A word longer than the width finds an empty row and stands there whole.
      if (!row.empty() && character_count(row) + 1 + character_count(word) > kDescriptionWidth) {
        rows.push_back(std::move(row));
        // A moved-from string has no specified content, so it is emptied before the next word goes
        // in.
        row.clear();
      }
      if (!row.empty()) row += ' ';
      row += word;
    }
    if (!row.empty()) rows.push_back(std::move(row));
  }
  return rows;
}

std::string option_block(const OptionSpec& option) {
  std::string row = "    ";
  if (!option.short_name.empty()) {
    row += "-" + std::string(option.short_name) + (option.long_name.empty() ? " " : ", ");
  } else {
    // Stands in for the four characters of "-h, ", so that long names line up.
    row += "    ";
  }
  if (!option.long_name.empty()) row += "--" + std::string(option.long_name) + " ";
  row += option.hint;
  const std::string indent(kDescriptionColumn, ' ');
  std::size_t width = character_count(row);
  // "    -Z unstable-options" is 23 characters and gets one space. From 24 on nothing would part
  // the hint from the description, which then starts on the next line.
  if (width < kDescriptionColumn) {
    row.append(kDescriptionColumn - width, ' ');
  } else {
    row += "\n" + indent;
  }
  auto rows = description_rows(option.help);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) row += "\n" + indent;
    row += rows[i];
  }
  return row;
}

}  // namespace

ReadResult::ReadResult(std::span<const OptionSpec> table)
    : table_(table), values_(table.size()), counts_(table.size(), 0) {}

// The name must be a non-empty one from the table. Entries leave a name they lack empty, so an
// empty one would match the first of those.
std::size_t ReadResult::index_of(std::string_view name) const {
  for (std::size_t i = 0; i < table_.size(); ++i) {
    if (table_[i].long_name == name || table_[i].short_name == name) return i;
  }
  assert(false && "option not in the table");
  return 0;
}

std::size_t ReadResult::count(std::string_view name) const { return counts_[index_of(name)]; }

const std::vector<std::string>& ReadResult::values(std::string_view name) const {
  return values_[index_of(name)];
}

// An option that takes no argument gives nullopt even when it was given; given() answers for
// those.
std::optional<std::string> ReadResult::value(std::string_view name) const {
  const auto& given = values(name);
  if (given.empty()) return std::nullopt;
  return given.front();
}

/// Reads the words of a command line against the option table, one word
/// at a time; the first error ends the reading.
class ArgumentReader {
 public:
  ArgumentReader(std::span<const OptionSpec> table, std::span<const std::string> arguments)
      : table_(table), arguments_(arguments), result_(table) {}

  // Call this once per reader, since it moves result_ out at the end.
  std::expected<ReadResult, std::string> read() {
    while (next_ < arguments_.size()) {
      const std::string& word = arguments_[next_++];
      std::optional<std::string> error;
      if (word == "--") {
        result_.free_.insert(result_.free_.end(),
                             arguments_.begin() + static_cast<std::ptrdiff_t>(next_),
                             arguments_.end());
        break;
      }
      // An empty word and a lone "-" are free arguments; the size test also guards the reads of
      // word[0] and word[1].
      if (word.size() < 2 || word[0] != '-') {
        result_.free_.push_back(word);
      } else if (word[1] == '-') {
        error = read_long(std::string_view(word).substr(2));
      } else {
        error = read_short_group(std::string_view(word).substr(1));
      }
      if (error) return std::unexpected(*error);
    }
    // Repeats are looked for after the last word, so an unknown option anywhere on the line is
    // reported ahead of them. Among several repeats, the table's order picks the one named.
    for (std::size_t i = 0; i < table_.size(); ++i) {
      if (!table_[i].repeatable && result_.counts_[i] > 1) {
        return std::unexpected("Option '" + std::string(display_name(table_[i])) +
                               "' given more than once");
      }
    }
    return std::move(result_);
  }

 private:
  std::optional<std::size_t> find(auto matches) const {
    for (std::size_t i = 0; i < table_.size(); ++i) {
      if (matches(table_[i])) return i;
    }
    return std::nullopt;
  }

  /// "--name", "--name=value" or "--name value".
  std::optional<std::string> read_long(std::string_view body) {
    auto equals = body.find('=');
    std::string_view name = body.substr(0, equals);
    auto option = find([&](const OptionSpec& o) { return o.long_name == name && !name.empty(); });
    if (!option) return unrecognized(name, name);
    ++result_.counts_[*option];
    if (equals != std::string_view::npos) {
      if (!table_[*option].takes_argument()) {
        return "Option '" + std::string(name) + "' does not take an argument";
      }
      result_.values_[*option].emplace_back(body.substr(equals + 1));
      return std::nullopt;
    }
    if (table_[*option].takes_argument()) return take_next(*option, name);
    return std::nullopt;
  }

  /// A group of short options, letter by letter; the rest of the word, or
  /// the next word, is the argument of a letter that takes one.
  std::optional<std::string> read_short_group(std::string_view letters) {
    // A long option typed with one dash is what a reader most likely meant.
    const std::string_view word = letters.substr(0, letters.find('='));
    while (!letters.empty()) {
      std::string_view letter = letters.substr(0, first_character_length(letters));
      letters.remove_prefix(letter.size());
      auto option = find([&](const OptionSpec& o) { return o.short_name == letter; });
      if (!option) return unrecognized(letter, word);
      ++result_.counts_[*option];
      if (!table_[*option].takes_argument()) continue;
      if (letters.empty()) return take_next(*option, letter);
      result_.values_[*option].emplace_back(letters);
      break;
    }
    return std::nullopt;
  }

  /// The error for a name no option has, then the option the reader most
  /// likely meant by `typed`, where one is close, and where to look.
  std::string unrecognized(std::string_view name, std::string_view typed) const {
    std::string message = "Unrecognized option: '" + std::string(name) + "'";
    if (auto meant = option_meant(typed, table_)) {
      message += "\ndid you mean `--" + std::string(*meant) + "`?";
    }
    if (find([](const OptionSpec& o) { return o.long_name == "help"; })) {
      message += "\n`--help` lists every option";
    }
    return message;
  }

  /// Takes the argument of an option whose own word held none.
  std::optional<std::string> take_next(std::size_t option, std::string_view typed) {
    // The next word is taken whatever it looks like: "--skip --exact" gives skip the argument
    // "--exact", and "--logfile --" does not end the options.
    if (next_ >= arguments_.size())
      return "Argument to option '" + std::string(typed) + "' missing";
    result_.values_[option].push_back(arguments_[next_++]);
    return std::nullopt;
  }

  std::span<const OptionSpec> table_;
  std::span<const std::string> arguments_;
  ReadResult result_;
  // The first word not yet used. read() steps it before handling a word, so take_next finds the
  // following one here.
  std::size_t next_ = 0;
};

std::expected<ReadResult, std::string> read_arguments(std::span<const OptionSpec> table,
                                                      std::span<const std::string> arguments) {
  return ArgumentReader(table, arguments).read();
}

std::string help_text(std::string_view brief, std::span<const OptionSpec> table) {
  std::string text = std::string(brief) + "\n\nOptions:\n";
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i > 0) text += '\n';
    text += option_block(table[i]);
  }
  return text + "\n";
}

}  // namespace bridle
