// An adopted program's command line taken apart: GoogleTest's flags,
// Bridle's options and the program's own arguments. GoogleTest's follow
// GoogleTest 1.12.1's own reader (ParseGoogleTestFlagsOnlyImpl and
// InitGoogleMockImpl) to the letter, since whatever it leaves is the
// program's: only `--gtest_` flags it knows, with a value it accepts, go.
#include "bridle/harness/adoption/gtest_command_line.hpp"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace bridle::adoption {
namespace {

enum class Kind { boolean, integer, text };

struct FlagSpec {
  std::string_view name;
  Kind kind;
};

// GoogleTest 1.12.1's flags as ParseGoogleTestFlag reads them, and the
// flag file it reads beside them.
constexpr std::array kGoogleTestFlags = {
    FlagSpec{"also_run_disabled_tests", Kind::boolean},
    FlagSpec{"break_on_failure", Kind::boolean},
    FlagSpec{"catch_exceptions", Kind::boolean},
    FlagSpec{"color", Kind::text},
    FlagSpec{"death_test_style", Kind::text},
    FlagSpec{"death_test_use_fork", Kind::boolean},
    FlagSpec{"fail_fast", Kind::boolean},
    FlagSpec{"filter", Kind::text},
    FlagSpec{"internal_run_death_test", Kind::text},
    FlagSpec{"list_tests", Kind::boolean},
    FlagSpec{"output", Kind::text},
    FlagSpec{"brief", Kind::boolean},
    FlagSpec{"print_time", Kind::boolean},
    FlagSpec{"print_utf8", Kind::boolean},
    FlagSpec{"random_seed", Kind::integer},
    FlagSpec{"repeat", Kind::integer},
    FlagSpec{"recreate_environments_when_repeating", Kind::boolean},
    FlagSpec{"shuffle", Kind::boolean},
    FlagSpec{"stack_trace_depth", Kind::integer},
    FlagSpec{"stream_result_to", Kind::text},
    FlagSpec{"throw_on_failure", Kind::boolean},
    FlagSpec{"flagfile", Kind::text},
};

constexpr std::array kMockFlags = {
    FlagSpec{"catch_leaked_mocks", Kind::boolean},
    FlagSpec{"verbose", Kind::text},
    FlagSpec{"default_mock_behavior", Kind::integer},
};

/// GoogleTest's ParseInt32: strtol must take the whole text, and the
/// value fit 32 bits (a long's own limits count as overflow).
bool reads_as_int32(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0') return false;
  if (value == LONG_MAX || value == LONG_MIN) return false;
  return static_cast<std::int32_t>(value) == value;
}

/// Whether the reader takes `argument` as the flag: `--PREFIXNAME=VALUE`,
/// with a value of the flag's kind, or `--PREFIXNAME` where none is needed.
bool reader_takes(std::string_view argument, std::string_view prefix, const FlagSpec& flag,
                  bool integer_value_optional) {
  if (!argument.starts_with("--")) return false;
  argument.remove_prefix(2);
  if (!argument.starts_with(prefix)) return false;
  argument.remove_prefix(prefix.size());
  if (!argument.starts_with(flag.name)) return false;
  argument.remove_prefix(flag.name.size());
  const bool value_optional =
      flag.kind == Kind::boolean || (flag.kind == Kind::integer && integer_value_optional);
  // An integer without its value reads as strtol reads "": 0.
  if (argument.empty()) return value_optional;
  if (argument.front() != '=') return false;
  argument.remove_prefix(1);
  return flag.kind != Kind::integer || reads_as_int32(std::string(argument));
}

template <std::size_t count>
bool any_takes(std::string_view argument, std::string_view prefix,
               const std::array<FlagSpec, count>& flags, bool integer_value_optional) {
  for (const FlagSpec& flag : flags) {
    if (reader_takes(argument, prefix, flag, integer_value_optional)) return true;
  }
  return false;
}

/// GoogleTest's HasGoogleTestFlagPrefix: what it shows its help for when
/// it does not take it.
bool looks_like_googletest_flag(std::string_view argument) {
  if (argument.starts_with("--")) {
    argument.remove_prefix(2);
  } else if (argument.starts_with("-") || argument.starts_with("/")) {
    argument.remove_prefix(1);
  } else {
    return false;
  }
  if (argument.starts_with("gtest_internal_")) return false;
  return argument.starts_with("gtest_") || argument.starts_with("gtest-");
}

constexpr std::string_view kBridlePrefix = "--bridle_";

/// One of Bridle's options, its adopted name and the harness's own.
struct BridleOption {
  std::string_view name;
  /// As the harness's command line spells it; empty for --bridle_help.
  std::string_view harness_name;
  /// What the value is, in the help; empty for a flag.
  std::string_view value;
  std::string_view description;
};

// The help lists them in this order. Those the harness has only with its
// unstable options say so.
constexpr std::array kBridleOptions = {
    BridleOption{"help", "", "", "Show this list"},
    BridleOption{"list", "--list", "", "List the cases as Bridle lists them"},
    BridleOption{"test_threads", "--test-threads", "N",
                 "Number of cases run at once (across every worker)"},
    BridleOption{"skip", "--skip", "FILTER",
                 "Skip cases whose names contain FILTER (may be repeated)"},
    BridleOption{"exact", "--exact", "", "--bridle_skip matches whole names"},
    BridleOption{"include_ignored", "--include-ignored", "", "Run ignored cases too"},
    BridleOption{"ignored", "--ignored", "", "Run only ignored cases"},
    BridleOption{"no_capture", "--no-capture", "", "Let the cases' output through as it comes"},
    BridleOption{"show_output", "--show-output", "", "Show what passing cases printed"},
    BridleOption{"quiet", "--quiet", "", "One character per case (--bridle_format=terse)"},
    BridleOption{"format", "--format", "pretty|terse|json|junit",
                 "The report's format (json and junit: unstable)"},
    BridleOption{"color", "--color", "auto|always|never", "When the report has colours"},
    BridleOption{"unstable_options", "-Z", "",
                 "Allow the unstable options (with HARNESS_DEV_BUILD set)"},
    BridleOption{"fail_fast", "--fail-fast", "",
                 "Start no case after the first failure (unstable)"},
    BridleOption{"shuffle", "--shuffle", "", "Run the cases in random order (unstable)"},
    BridleOption{"shuffle_seed", "--shuffle-seed", "SEED", "Shuffle with this seed (unstable)"},
    BridleOption{"report_time", "--report-time", "", "Show each case's time (unstable)"},
    BridleOption{"ensure_time", "--ensure-time", "",
                 "Fail cases past the HARNESS_TIME_* limits (unstable)"},
    BridleOption{"force_run_in_process", "--force-run-in-process", "",
                 "Run the cases in this process, unsupervised (unstable)"},
};

struct NamedOption {
  const BridleOption* option = nullptr;
  /// What follows `=`, when something does.
  std::optional<std::string_view> value;
};

NamedOption find_option(std::string_view argument) {
  argument.remove_prefix(kBridlePrefix.size());
  const std::size_t equals = argument.find('=');
  const std::string_view name = argument.substr(0, equals);
  NamedOption named;
  if (equals != std::string_view::npos) named.value = argument.substr(equals + 1);
  for (const BridleOption& option : kBridleOptions) {
    if (option.name == name) named.option = &option;
  }
  return named;
}

/// A flag's value as GoogleTest reads a boolean's: true unless it starts
/// with 0, f or F.
bool flag_value(std::optional<std::string_view> value) {
  return !value || value->empty() ||
         (value->front() != '0' && value->front() != 'f' && value->front() != 'F');
}

}  // namespace

bool is_bridle_option(std::string_view argument) { return argument.starts_with(kBridlePrefix); }

ArgumentOwner owner_of(std::string_view argument, FlagReaders readers) {
  if (is_bridle_option(argument)) return ArgumentOwner::bridle;
  if (any_takes(argument, "gtest_", kGoogleTestFlags, false)) return ArgumentOwner::googletest;
  if (readers == FlagReaders::googletest_and_mock &&
      any_takes(argument, "gmock_", kMockFlags, true))
    return ArgumentOwner::googletest;
  return ArgumentOwner::program;
}

SplitCommandLine split_command_line(std::span<const std::string> line, FlagReaders readers) {
  SplitCommandLine split;
  if (line.empty()) return split;
  split.program_arguments.push_back(line.front());
  for (const std::string& argument : line.subspan(1)) {
    switch (owner_of(argument, readers)) {
      case ArgumentOwner::bridle:
        split.bridle_options.push_back(argument);
        break;
      case ArgumentOwner::googletest:
        split.googletest_flags.push_back(argument);
        break;
      case ArgumentOwner::program:
        split.googletest_help =
            split.googletest_help || argument == "--help" || looks_like_googletest_flag(argument);
        split.program_arguments.push_back(argument);
        break;
    }
  }
  return split;
}

namespace {

constexpr std::string_view kFlagFilePrefix = "--gtest_flagfile=";

}  // namespace

bool flag_file_asks_help(std::string_view contents) {
  while (!contents.empty()) {
    const std::size_t newline = contents.find('\n');
    const std::string_view line = contents.substr(0, newline);
    contents.remove_prefix(newline == std::string_view::npos ? contents.size() : newline + 1);
    if (line.empty()) continue;
    if (line.starts_with(kFlagFilePrefix) || !any_takes(line, "gtest_", kGoogleTestFlags, false))
      return true;
  }
  return false;
}

std::vector<std::string> flag_files(std::span<const std::string> googletest_flags) {
  std::vector<std::string> files;
  for (const std::string& flag : googletest_flags) {
    if (flag.starts_with(kFlagFilePrefix)) files.push_back(flag.substr(kFlagFilePrefix.size()));
  }
  return files;
}

std::vector<std::string> with_flag_files_from(std::span<const std::string> line,
                                              const std::filesystem::path& folder,
                                              FlagReaders readers) {
  std::vector<std::string> rewritten(line.begin(), line.end());
  for (std::size_t at = 1; at < rewritten.size(); ++at) {
    std::string& argument = rewritten[at];
    if (!argument.starts_with(kFlagFilePrefix) ||
        owner_of(argument, readers) != ArgumentOwner::googletest)
      continue;
    const std::filesystem::path file = argument.substr(kFlagFilePrefix.size());
    // An empty name stays as it is: GoogleTest cannot open it anywhere.
    if (file.empty() || file.is_absolute()) continue;
    argument = std::string(kFlagFilePrefix) + (folder / file).string();
  }
  return rewritten;
}

std::expected<std::vector<std::string>, std::string> harness_spelling(
    std::span<const std::string> bridle_options) {
  std::vector<std::string> spelled;
  for (const std::string& argument : bridle_options) {
    const NamedOption named = find_option(argument);
    if (named.option == nullptr) {
      return std::unexpected("unknown option `" + argument + "` (--bridle_help lists Bridle's)");
    }
    const BridleOption& option = *named.option;
    if (!option.value.empty()) {
      if (!named.value) {
        return std::unexpected("`" + argument + "` needs a value: " + argument + "=" +
                               std::string(option.value));
      }
      spelled.push_back(std::string(option.harness_name) + "=" + std::string(*named.value));
    } else if (option.name == "unstable_options") {
      if (flag_value(named.value)) spelled.insert(spelled.end(), {"-Z", "unstable-options"});
    } else if (!option.harness_name.empty() && flag_value(named.value)) {
      spelled.emplace_back(option.harness_name);
    }
  }
  return spelled;
}

bool asks_bridle_format(std::span<const std::string> bridle_options) {
  for (const std::string& argument : bridle_options) {
    const NamedOption named = find_option(argument);
    if (named.option == nullptr) continue;
    if (named.option->name == "format" && named.value) return true;
    if (named.option->name == "quiet" && flag_value(named.value)) return true;
  }
  return false;
}

bool asks_bridle_help(std::span<const std::string> bridle_options) {
  for (const std::string& argument : bridle_options) {
    const NamedOption named = find_option(argument);
    if (named.option != nullptr && named.option->name == "help" && flag_value(named.value)) {
      return true;
    }
  }
  return false;
}

std::string bridle_options_help() {
  std::string text =
      "Bridle's options in a program adopted from GoogleTest (GoogleTest's own\n"
      "--gtest_* flags work as ever, and every other argument is the program's):\n\n";
  for (const BridleOption& option : kBridleOptions) {
    std::string spelled = std::string(kBridlePrefix) + std::string(option.name);
    if (!option.value.empty()) spelled += "=" + std::string(option.value);
    text += "  " + spelled;
    text +=
        spelled.size() < 32 ? std::string(32 - spelled.size(), ' ') : "\n" + std::string(34, ' ');
    text += std::string(option.description) + "\n";
  }
  text += "\nHARNESS_* variables set the same and more (see Bridle's README).\n";
  return text;
}

}  // namespace bridle::adoption
