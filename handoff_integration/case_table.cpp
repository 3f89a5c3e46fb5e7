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
  descriptor.end_column = kNameColumn + static_cast<unsigned>(name.size());
  descriptor.kind = harness::CaseKind::integration;
  descriptor.run = run;
  return descriptor;
}

using harness::run_body;

// One row per case: name, line of the name in the check source, body.
constexpr std::array kCases = {
    integration_case("extract_from_missing_plugin", 35, run_body<extract_from_missing_plugin>),
    integration_case("extract_from_valid_manifest", 28, run_body<extract_from_valid_manifest>),
    integration_case("is_same_file_literal_path_equality", 41,
                     run_body<is_same_file_literal_path_equality>),
    integration_case("is_same_file_nonexistent_pair_returns_false", 46,
                     run_body<is_same_file_nonexistent_pair_returns_false>),
};

static_assert(std::ranges::is_sorted(kCases, {}, &harness::CaseDescriptor::name),
              "the case table must stay in ascending byte order of the names");
static_assert(std::ranges::adjacent_find(kCases, {}, &harness::CaseDescriptor::name) == kCases.end(),
              "case names must be unique");

}  // namespace

harness::CaseTable case_table() { return kCases; }

}  // namespace handoff_integration
