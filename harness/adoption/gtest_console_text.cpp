#include "bridle/harness/adoption/gtest_console_text.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace bridle::adoption {
namespace {

std::string_view ansi_code(ConsoleColour colour) {
  switch (colour) {
    case ConsoleColour::red:
      return "1";
    case ConsoleColour::green:
      return "2";
    case ConsoleColour::yellow:
      return "3";
  }
  return "";
}

bool equals_ignoring_case(std::string_view left, std::string_view right) {
  return std::ranges::equal(left, right, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

/// A text GoogleTest reads as an Int32: strtol takes all of it, and the
/// value fits.
std::optional<std::int32_t> whole_int32(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::string countable(std::size_t count, std::string_view singular, std::string_view plural) {
  return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

std::string time_text(std::int64_t elapsed_ms, const ConsoleStyle& style) {
  return style.print_time ? " (" + std::to_string(elapsed_ms) + " ms)" : "";
}

std::string end_tag(TestEnd end, const ConsoleStyle& style) {
  switch (end) {
    case TestEnd::passed:
      return painted("[       OK ] ", ConsoleColour::green, style.colour);
    case TestEnd::skipped:
      return painted("[  SKIPPED ] ", ConsoleColour::green, style.colour);
    case TestEnd::failed:
      return painted("[  FAILED  ] ", ConsoleColour::red, style.colour);
  }
  return {};
}

std::string green_tag(std::string_view tag, const ConsoleStyle& style) {
  return painted(tag, ConsoleColour::green, style.colour);
}

}  // namespace

std::string painted(std::string_view text, ConsoleColour colour, bool colour_on) {
  if (!colour_on) return std::string(text);
  return "\033[0;3" + std::string(ansi_code(colour)) + "m" + std::string(text) + "\033[m";
}

bool googletest_colours(std::string_view flag, bool stdout_is_terminal,
                        std::optional<std::string_view> term) {
  if (equals_ignoring_case(flag, "auto")) {
    constexpr std::array<std::string_view, 11> coloured_terms = {
        "xterm",         "xterm-color",     "xterm-256color",
        "screen",        "screen-256color", "tmux",
        "tmux-256color", "rxvt-unicode",    "rxvt-unicode-256color",
        "linux",         "cygwin"};
    return stdout_is_terminal && term &&
           std::ranges::find(coloured_terms, *term) != coloured_terms.end();
  }
  return equals_ignoring_case(flag, "yes") || equals_ignoring_case(flag, "true") ||
         equals_ignoring_case(flag, "t") || flag == "1";
}

std::string test_count_text(std::size_t count) { return countable(count, "test", "tests"); }

std::string suite_count_text(std::size_t count) {
  return countable(count, "test suite", "test suites");
}

std::string parameter_comment(std::optional<std::string_view> type_param,
                              std::optional<std::string_view> value_param) {
  if (!type_param && !value_param) return {};
  std::string comment = ", where ";
  if (type_param) {
    comment += "TypeParam = " + std::string(*type_param);
    if (value_param) comment += " and ";
  }
  if (value_param) comment += "GetParam() = " + std::string(*value_param);
  return comment;
}

std::string run_line(std::string_view name, const ConsoleStyle& style) {
  return green_tag("[ RUN      ] ", style) + std::string(name) + "\n";
}

std::string end_line(const CaseBlock& block, const ConsoleStyle& style) {
  std::string line = end_tag(block.end, style) + std::string(block.name);
  if (block.end == TestEnd::failed) line += block.comment;
  return line + time_text(block.elapsed_ms, style) + "\n";
}

std::string failure_text(std::string_view file, int line, std::string_view message) {
  std::string location = file.empty() ? std::string("unknown file") : std::string(file);
  location += line < 0 ? ":" : ":" + std::to_string(line) + ":";
  return location + " Failure\n" + std::string(message) + "\n";
}

std::string skipped_after_failure_block(std::string_view name, std::string_view file, int line,
                                        const ConsoleStyle& style) {
  if (style.brief) return {};
  std::string text = failure_text(file, line, "");
  // A skip is told as a failure is, in its own word.
  text.replace(text.find(" Failure\n"), 9, " Skipped\n");
  CaseBlock block;
  block.name = name;
  block.end = TestEnd::skipped;
  return run_line(name, style) + text + end_line(block, style);
}

std::string block_body(const CaseBlock& block, const ConsoleStyle& style) {
  std::string body(block.printed);
  if (!block.harness_says.empty()) body += failure_text(block.file, block.line, block.harness_says);
  if (!style.brief || block.end == TestEnd::failed) body += end_line(block, style);
  return body;
}

std::string disabled_line(std::string_view name, const ConsoleStyle& style) {
  return painted("[ DISABLED ] ", ConsoleColour::yellow, style.colour) + std::string(name) + "\n";
}

std::string suite_start_line(std::size_t tests, std::string_view suite,
                             std::optional<std::string_view> type_param,
                             const ConsoleStyle& style) {
  std::string line =
      green_tag("[----------] ", style) + test_count_text(tests) + " from " + std::string(suite);
  if (type_param) line += ", where TypeParam = " + std::string(*type_param);
  return line + "\n";
}

std::string suite_end_line(std::size_t tests, std::string_view suite, std::int64_t elapsed_ms,
                           const ConsoleStyle& style) {
  if (!style.print_time) return {};
  return green_tag("[----------] ", style) + test_count_text(tests) + " from " +
         std::string(suite) + " (" + std::to_string(elapsed_ms) + " ms total)\n\n";
}

std::string shard_note(const std::optional<std::string>& total,
                       const std::optional<std::string>& index, const ConsoleStyle& style) {
  if (!total || !index) return {};
  const auto shards = whole_int32(*total);
  const auto shard = whole_int32(*index);
  if (!shards || !shard || *shard < 0 || *shard >= *shards || *shards <= 1) return {};
  return painted("Note: This is test shard " + std::to_string(*shard + 1) + " of " + *total + ".\n",
                 ConsoleColour::yellow, style.colour);
}

std::string run_start_text(const RunStart& start, const ConsoleStyle& style) {
  if (style.brief) return {};
  std::string text;
  if (start.repeated_round) {
    text +=
        "\nRepeating all tests (iteration " + std::to_string(*start.repeated_round) + ") . . .\n\n";
  }
  if (start.filter != "*") {
    text += painted("Note: Google Test filter = " + start.filter + "\n", ConsoleColour::yellow,
                    style.colour);
  }
  text += shard_note(start.shard_total, start.shard_index, style);
  if (start.shuffle_seed) {
    text += painted("Note: Randomizing tests' orders with a seed of " +
                        std::to_string(*start.shuffle_seed) + " .\n",
                    ConsoleColour::yellow, style.colour);
  }
  text += green_tag("[==========] ", style) + "Running " + test_count_text(start.tests) + " from " +
          suite_count_text(start.suites) + ".\n";
  if (start.tests > 0 && start.sets_up_environments) {
    text += green_tag("[----------] ", style) + "Global test environment set-up.\n";
  }
  return text;
}

std::string run_end_text(const RunEnd& end, const ConsoleStyle& style) {
  std::string text;
  if (!style.brief && end.tests > 0 && end.tears_down_environments) {
    text += green_tag("[----------] ", style) + "Global test environment tear-down\n";
  }
  text += green_tag("[==========] ", style) + test_count_text(end.tests) + " from " +
          suite_count_text(end.suites) + " ran.";
  if (style.print_time) text += " (" + std::to_string(end.elapsed_ms) + " ms total)";
  text += "\n" + green_tag("[  PASSED  ] ", style) + test_count_text(end.passed) + ".\n";
  if (!end.skipped.empty()) {
    text += green_tag("[  SKIPPED ] ", style) + test_count_text(end.skipped.size());
    if (style.brief) {
      text += ".\n";
    } else {
      text += ", listed below:\n";
      for (const std::string& name : end.skipped) {
        text += green_tag("[  SKIPPED ] ", style) + name + "\n";
      }
    }
  }
  const bool passed = end.failed.empty();
  if (!passed && !style.brief) {
    const std::string failed_tag = painted("[  FAILED  ] ", ConsoleColour::red, style.colour);
    text += failed_tag + test_count_text(end.failed.size()) + ", listed below:\n";
    for (const std::string& name : end.failed) text += failed_tag + name + "\n";
    const std::string count = std::to_string(end.failed.size());
    text += "\n" + std::string(count.size() < 2 ? 2 - count.size() : 0, ' ') + count +
            (end.failed.size() == 1 ? " FAILED TEST\n" : " FAILED TESTS\n");
  }
  if (end.disabled > 0 && !end.disabled_ran) {
    // A spacer where no failure banner stands above.
    if (passed) text += "\n";
    text += painted("  YOU HAVE " + std::to_string(end.disabled) +
                        (end.disabled == 1 ? " DISABLED TEST\n\n" : " DISABLED TESTS\n\n"),
                    ConsoleColour::yellow, style.colour);
  }
  return text;
}

}  // namespace bridle::adoption
