#include "bridle/harness/adoption/gtest_flags.hpp"

#include <string_view>

#include "bridle/harness/adoption/gtest_flag_rules.hpp"
#include "bridle/harness/settings/runner_environment.hpp"

namespace bridle::adoption {
namespace {

/// GoogleTest's spellings of yes and no for --gtest_color.
std::optional<ColorChoice> color_choice(std::string_view value) {
  for (std::string_view yes : {"yes", "true", "t", "1"}) {
    if (value == yes) return ColorChoice::always;
  }
  for (std::string_view no : {"no", "false", "f", "0"}) {
    if (value == no) return ColorChoice::never;
  }
  if (value == "auto") return ColorChoice::automatic;
  return std::nullopt;
}

/// The first of the flags for failures whose value the rules refuse.
std::expected<void, std::string> follow_failure_flags(const GoogleTestFlags& flags) {
  const auto boolean = [](bool value) { return std::string(value ? "1" : "0"); };
  const std::pair<std::string_view, std::string> given[] = {
      {"break_on_failure", boolean(flags.break_on_failure)},
      {"throw_on_failure", boolean(flags.throw_on_failure)},
      {"catch_exceptions", boolean(flags.catch_exceptions)},
      {"stack_trace_depth", std::to_string(flags.stack_trace_depth)},
      {"death_test_style", flags.death_test_style},
      {"flagfile", flags.flagfile},
  };
  for (const auto& [flag, value] : given) {
    const FlagRule* rule = rule_for(flag, value);
    if (rule != nullptr && rule->following == Following::refused) {
      return std::unexpected("--gtest_" + std::string(flag) + "=" + value +
                             " is not supported: " + std::string(rule->says));
    }
  }
  return {};
}

}  // namespace

std::expected<void, std::string> apply_googletest_flags(const GoogleTestFlags& flags,
                                                        Settings& settings) {
  if (flags.also_run_disabled_tests && settings.run_ignored == RunIgnored::no) {
    settings.run_ignored = RunIgnored::include;
  }
  if (flags.repeat < 1) {
    return std::unexpected("--gtest_repeat=" + std::to_string(flags.repeat) +
                           " is not supported: give a count above 0");
  }
  if (flags.repeat > 1 && settings.repetition.repeat == 1) {
    settings.repetition.repeat = static_cast<std::uint64_t>(flags.repeat);
  }
  if (flags.shuffle) settings.shuffle = true;
  if (settings.shuffle && !settings.shuffle_seed && flags.random_seed != 0) {
    settings.shuffle_seed = static_cast<std::uint64_t>(flags.random_seed);
  }
  if (flags.fail_fast) settings.fail_fast = true;
  if (flags.brief && settings.format == FormatKind::pretty) settings.format = FormatKind::terse;
  auto color = color_choice(flags.color);
  if (!color) {
    return std::unexpected("--gtest_color=" + flags.color +
                           " is not supported: give yes, no or auto");
  }
  if (settings.color == ColorChoice::automatic) settings.color = *color;
  return follow_failure_flags(flags);
}

std::expected<std::optional<ReportFileRequest>, std::string> report_file_for(
    const std::string& output, const std::string& program_name) {
  if (output.empty()) return std::nullopt;
  // Only the first colon splits, so `xml:C:/out/r.xml` keeps the path `C:/out/r.xml`. Without a
  // colon the whole text is the kind.
  const std::size_t colon = output.find(':');
  const std::string kind = output.substr(0, colon);
  ReportFileRequest request;
  request.named_by = "--gtest_output";
  if (kind == "xml") {
    request.format = FormatKind::junit;
  } else if (kind == "json") {
    request.format = FormatKind::json;
  } else {
    return std::unexpected("--gtest_output=" + output +
                           " is not supported: give xml:PATH or json:PATH");
  }
  std::string path = colon == std::string::npos ? "" : output.substr(colon + 1);
  if (path.empty()) {
    path = "test_detail." + kind;
  } else if (path.back() == '/' || path.back() == '\\') {
    path += program_name + "." + kind;
  }
  request.path = path_from_text(path);
  return request;
}

}  // namespace bridle::adoption
