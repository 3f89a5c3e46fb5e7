#include "runner/view_options.hpp"

#include <array>
#include <charconv>
#include <string_view>

#include "bridle/harness/settings/options.hpp"

namespace bridle::runner {

namespace {

const std::array kViewOptions = {
    OptionSpec{"", "slowest", "N", false,
               "After the run, show the N slowest cases with their times (default 5; 0 shows "
               "none)"},
    OptionSpec{"", "rerun-failed", "", false,
               "Run only the cases that failed in the last run of the same programs, as kept "
               "in bridle/ under XDG_CACHE_HOME (else ~/.cache), or of the same CTest tree, "
               "as kept in its BUILD_DIR/.bridle/. With no record of failures, "
               "because the last run had none or there was none, say so on standard error and "
               "run nothing, with status 0"},
    OptionSpec{"", "failed-first", "", false,
               "Run the cases that failed in the last run of the same programs before the others"},
};

/// Where the harness's help ends its last option's line and begins its prose.
constexpr std::string_view kAfterOptions = "\n\n\nThe FILTER string";

std::optional<std::size_t> count_of(std::string_view text) {
  std::size_t count = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (text.empty() || failure != std::errc{} || end != text.data() + text.size())
    return std::nullopt;
  return count;
}

}  // namespace

std::expected<ViewReading, std::string> take_view_options(std::span<const std::string> arguments) {
  ViewReading reading;
  bool slowest_given = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--") {
      reading.rest.insert(reading.rest.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i),
                          arguments.end());
      break;
    }
    if (argument == "--rerun-failed" || argument == "--failed-first") {
      bool& flag = argument == "--rerun-failed" ? reading.options.rerun_failed
                                                : reading.options.failed_first;
      if (flag)
        return std::unexpected("Option '" + std::string(argument.substr(2)) +
                               "' given more than once");
      flag = true;
    } else if (argument == "--slowest" || argument.starts_with("--slowest=")) {
      if (slowest_given) return std::unexpected("Option 'slowest' given more than once");
      slowest_given = true;
      std::optional<std::string_view> value;
      if (argument.starts_with("--slowest=")) {
        value = argument.substr(argument.find('=') + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      }
      if (!value) return std::unexpected("Argument to option 'slowest' missing");
      const auto count = count_of(*value);
      if (!count)
        return std::unexpected("argument for --slowest must be a whole number (was " +
                               std::string(*value) + ")");
      reading.options.slowest = *count;
    } else {
      reading.rest.emplace_back(argument);
    }
  }
  return reading;
}

std::string with_view_options_help(const std::string& help) {
  // The layout of the harness's blocks, without its brief and heading.
  const std::string table = help_text("", kViewOptions);
  constexpr std::string_view kHeading = "Options:\n";
  const std::string blocks = table.substr(table.find(kHeading) + kHeading.size());
  const auto at = help.find(kAfterOptions);
  if (at == std::string::npos) return help + blocks;
  return help.substr(0, at + 1) + blocks + help.substr(at + 1);
}

}  // namespace bridle::runner
