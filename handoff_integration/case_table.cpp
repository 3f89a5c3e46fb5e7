/*
 * Builds the fixed list of integration cases at compile time, tying each name to its body and to
 * the place where the name stands in the check source. A helper works out the source range from
 * the name and one line number, and two static assertions stop the build when the rows are out of
 * order or a name is repeated. A new case needs a row at its sorted place and a declared body;
 * when a name moves in the check source, its line number here has to follow.
 */
#include "handoff_integration/case_table.hpp"

#include <algorithm>
#include <array>

#include "handoff_integration/cases.hpp"

namespace handoff_integration {
namespace {

/// A case of this program: an integration case whose name stands on `line`
/// of the check source.
constexpr harness::CaseDescriptor integration_case(std::string_view name, unsigned line,
                                                   harness::RunOperation run) {
  harness::CaseDescriptor descriptor;
  descriptor.name = name;
  descriptor.source_path = kCheckSourcePath;
  descriptor.start_line = line;
  descriptor.start_column = kNameColumn;
  descriptor.end_line = line;
  // The end column is one past the last character: "extract_from_missing_plugin" has 27
  // characters, so it ends at kNameColumn + 27.
  descriptor.end_column = kNameColumn + static_cast<unsigned>(name.size());
  descriptor.kind = harness::CaseKind::integration;
  // The bodies return void, so the rows wrap them in run_body to get the operation stored here.
  descriptor.run = run;
  return descriptor;
}

using harness::run_body;

// One row per case: name, line of the name in the check source, body.
constexpr std::array kCases = {
    integration_case("extract_from_missing_plugin", 55, run_body<extract_from_missing_plugin>),
    integration_case("extract_from_valid_manifest", 48, run_body<extract_from_valid_manifest>),
    integration_case("handoff_child_does_not_wipe_inbox", 225,
                     run_body<handoff_child_does_not_wipe_inbox>),
    integration_case("handoff_child_env_bypasses_duplicate_guard", 200,
                     run_body<handoff_child_env_bypasses_duplicate_guard>),
    integration_case("handoff_none_when_installpath_has_no_binary", 107,
                     run_body<handoff_none_when_installpath_has_no_binary>),
    integration_case("handoff_none_when_installpath_points_to_same_binary", 119,
                     run_body<handoff_none_when_installpath_points_to_same_binary>),
    integration_case("handoff_none_when_manifest_malformed_passes_through", 87,
                     run_body<handoff_none_when_manifest_malformed_passes_through>),
    integration_case("handoff_none_when_manifest_missing_passes_through", 74,
                     run_body<handoff_none_when_manifest_missing_passes_through>),
    integration_case("handoff_none_when_pexa_dorlin_missing", 98,
                     run_body<handoff_none_when_pexa_dorlin_missing>),
    integration_case("is_same_file_literal_path_equality", 61,
                     run_body<is_same_file_literal_path_equality>),
    integration_case("is_same_file_nonexistent_pair_returns_false", 66,
                     run_body<is_same_file_nonexistent_pair_returns_false>),
    integration_case("trampoline_forwards_to_new_binary", 154,
                     run_body<trampoline_forwards_to_new_binary>),
    integration_case("trampoline_guard_breaks_infinite_loop", 180,
                     run_body<trampoline_guard_breaks_infinite_loop>),
    integration_case("under_wrapper_env_causes_exit_2_and_defer_tag", 244,
                     run_body<under_wrapper_env_causes_exit_2_and_defer_tag>),
    integration_case("under_wrapper_env_without_handoff_polls_normally", 265,
                     run_body<under_wrapper_env_without_handoff_polls_normally>),
};

static_assert(std::ranges::is_sorted(kCases, {}, &harness::CaseDescriptor::name),
              "the case table must stay in ascending byte order of the names");
// The sort check accepts equal neighbours, so duplicates need this second one. It compares
// neighbours alone, which is enough because sorting puts equal names side by side.
static_assert(std::ranges::adjacent_find(kCases, {}, &harness::CaseDescriptor::name) ==
                  kCases.end(),
              "case names must be unique");

}  // namespace

// The rows have static storage and their names are literals, so both outlive any use of the table.
harness::CaseTable case_table() { return kCases; }

}  // namespace handoff_integration
