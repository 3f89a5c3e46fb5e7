#include "bridle/harness/settings/time_thresholds.hpp"

#include "bridle/harness/text/number.hpp"

namespace bridle {

ThresholdPair TimeThresholds::pair_for(CaseKind kind) const {
  switch (kind) {
    case CaseKind::unit:
      return unit_threshold;
    case CaseKind::integration:
      return integration_threshold;
    case CaseKind::doc:
      return doc_threshold;
    // Goes on to the fixed pair below, 60 s and 120 s, which no variable changes.
    case CaseKind::unknown:
      break;
  }
  // Cases of unknown origin get generous fixed limits.
  return {Duration{60, 0}, Duration{120, 0}};
}

std::expected<ThresholdPair, std::string> parse_threshold_pair(std::string_view name,
                                                               std::string_view value) {
  // Only the first comma splits: `500,1000,2000` gives `500` and `1000,2000`, and the second part
  // then fails as a number.
  auto comma = value.find(',');
  if (comma == std::string_view::npos) {
    return std::unexpected("Duration variable " + std::string(name) +
                           " expected to have 2 numbers separated by comma, but got " +
                           std::string(value));
  }
  std::uint64_t millis[2];
  std::string_view parts[2] = {value.substr(0, comma), value.substr(comma + 1)};
  for (int i = 0; i < 2; ++i) {
    auto number = parse_number(parts[i]);
    if (!number) {
      return std::unexpected("Duration value in variable " + std::string(name) +
                             " is expected to be a number, but got " + std::string(parts[i]));
    }
    millis[i] = *number;
  }
  // Equal limits pass, as in `100,100`; a case that reaches them is then both slow and critical.
  if (millis[0] > millis[1]) {
    return std::unexpected(
        std::string("Test execution warn time should be less or equal to the critical time"));
  }
  return ThresholdPair{Duration::from_millis(millis[0]), Duration::from_millis(millis[1])};
}

std::expected<TimeThresholds, std::string> read_time_thresholds(
    bool fail_on_critical, const HarnessEnvironment& environment) {
  TimeThresholds thresholds;
  thresholds.fail_on_critical = fail_on_critical;
  struct Override {
    Variable variable;
    ThresholdPair* pair;
  };
  for (auto [variable, pair] :
       {Override{Variable::time_unit, &thresholds.unit_threshold},
        Override{Variable::time_integration, &thresholds.integration_threshold},
        Override{Variable::time_doc, &thresholds.doc_threshold}}) {
    auto value = environment.present_text(variable);
    if (!value) continue;
    auto parsed = parse_threshold_pair(variable_name(variable), *value);
    if (!parsed) return std::unexpected(parsed.error());
    *pair = *parsed;
  }
  return thresholds;
}

}  // namespace bridle
