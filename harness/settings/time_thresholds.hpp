#pragma once

#include <expected>
#include <string>

#include "bridle/harness/case.hpp"
#include "bridle/harness/settings/variables.hpp"
#include "bridle/harness/text/duration.hpp"

namespace bridle {

/// When a case's execution time draws a warning, and when it is critical.
struct ThresholdPair {
  Duration warn;
  Duration critical;
};

/// Execution-time thresholds per case kind, present in the settings when
/// --report-time or --ensure-time is given.
struct TimeThresholds {
  bool fail_on_critical = false;
  ThresholdPair unit_threshold{Duration::from_millis(50), Duration::from_millis(100)};
  ThresholdPair integration_threshold{Duration::from_millis(500), Duration::from_millis(1000)};
  ThresholdPair doc_threshold{Duration::from_millis(500), Duration::from_millis(1000)};

  ThresholdPair pair_for(CaseKind kind) const;
  bool is_warn(CaseKind kind, Duration time) const { return time >= pair_for(kind).warn; }
  bool is_critical(CaseKind kind, Duration time) const { return time >= pair_for(kind).critical; }
};

/// Builds the record from the three variables (unit, integration, doc), or
/// gives the message of the first bad one, which aborts the harness.
std::expected<TimeThresholds, std::string> read_time_thresholds(
    bool fail_on_critical, const HarnessEnvironment& environment);

/// Reads one "WARN,CRITICAL" millisecond pair as the variable `name` holds it.
std::expected<ThresholdPair, std::string> parse_threshold_pair(std::string_view name,
                                                               std::string_view value);

}  // namespace bridle
