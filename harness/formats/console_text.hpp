#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bridle/harness/formats/report_output.hpp"

namespace bridle {

/// "test NAME ... ", or with a mode ("should panic", "compile fail",
/// "compile") before the dots when the case carries one.
std::string case_name_prefix(const CaseDescriptor& descriptor);

/// "\nrunning N test(s)" with the shuffle seed when there is one.
std::string run_start_line(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed);

/// "test NAME has been running for over 60 seconds" and a line end.
std::string long_running_line(const CaseDescriptor& descriptor);

/// The titled section that lists cases and shows the output of those that
/// printed something.
Status write_results_section(ReportOutput& output, const std::vector<CaseOutput>& cases,
                             std::string_view title);

/// The section "flaky:" of cases that passed only on a retry: what each
/// failed try printed and said, each under its try's number, then the list
/// of their names. Nothing when no case was flaky.
Status write_flaky_section(ReportOutput& output, const RunState& state);

/// What the result line of a case that ran more than once adds after its
/// result: " (flaky: passed on try T of M)" when it passed only on a retry,
/// else " (try T of M)"; nothing for a case that ran once.
std::string tries_mark(const CompletedCase& completed, const RunState& state);

/// The result of a failed try after which the case runs again:
/// "failed, runs again (try T of M)".
std::string retry_word(const CompletedCase& failed_try, const RunState& state);

/// "\ntest result: ok. P passed; ..." with the run time and two line ends;
/// with retries, the count of flaky cases after the filtered-out ones.
Status write_summary(ReportOutput& output, const RunState& state);

/// A listed case: "NAME: KIND" and a line end.
std::string discovered_line(const CaseDescriptor& descriptor, std::string_view kind_text);

/// The pretty listing's closing count line, with the empty line before it.
std::string discovery_counts_text(const DiscoveryCounts& counts);

}  // namespace bridle
