#include "bridle/harness/adoption/gtest_listing_document.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "bridle/harness/adoption/gtest_access.hpp"
#include "bridle/harness/adoption/gtest_cases.hpp"
#include "bridle/harness/settings/partition.hpp"
#include "bridle/harness/settings/runner_environment.hpp"
#include "bridle/platform/process.hpp"

namespace bridle::adoption {
namespace {

std::optional<std::string> text_or_none(const char* text) {
  return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

/// The shard the listing document reports: GoogleTest's, from the runner's
/// variables; none under HARNESS_PARTITION or where a variable is wrong
/// (the run, which reads them again, says what is wrong).
std::optional<Partition> googletest_shard(const HarnessEnvironment& environment) {
  auto named = environment.text(Variable::partition);
  if (!named || *named) return std::nullopt;
  auto partition = partition_from_environment(environment);
  if (!partition || !*partition) return std::nullopt;
  (*partition)->mode = Partition::Mode::order;
  return **partition;
}

}  // namespace

std::vector<ListedSuite> registered_suites(const HarnessEnvironment& environment) {
  const testing::UnitTest& program = *testing::UnitTest::GetInstance();
  const bool also_run_disabled = GTEST_FLAG_GET(also_run_disabled_tests);
  std::vector<ListedSuite> suites;
  // Whether each test, in registration order, passes the filter and runs.
  std::vector<bool> matches;
  std::vector<bool> runs;
  for (int s = 0; s < program.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *program.GetTestSuite(s);
    ListedSuite& listed = suites.emplace_back(ListedSuite{suite.name()});
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const testing::TestInfo& test = *suite.GetTestInfo(t);
      const bool matched = filter_matches(test.test_suite_name(), test.name());
      matches.push_back(matched);
      runs.push_back(matched &&
                     (also_run_disabled || !is_disabled(test.test_suite_name(), test.name())));
      listed.tests.push_back(ListedTest{test.name(), text_or_none(test.value_param()),
                                        text_or_none(test.type_param()),
                                        test.file() != nullptr ? test.file() : "", test.line()});
    }
  }
  const std::optional<Partition> shard = googletest_shard(environment);
  const std::vector<bool> in_shard =
      shard ? shard_share_in_order(*shard, runs) : std::vector<bool>(runs.size(), true);
  std::size_t position = 0;
  for (ListedSuite& suite : suites) {
    for (ListedTest& test : suite.tests) {
      test.reportable = matches[position] && in_shard[position];
      ++position;
    }
  }
  return suites;
}

std::expected<void, std::string> write_googletest_listing_document(
    const HarnessEnvironment& environment) {
  const std::string format = googletest_output_format();
  if (format != "xml" && format != "json") return {};
  const std::filesystem::path path = path_from_text(googletest_output_file());
  const std::vector<ListedSuite> suites = registered_suites(environment);
  const std::string document =
      format == "xml" ? googletest_xml_listing(suites) : googletest_json_listing(suites);
  // As GoogleTest opens it: its directory made first.
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!(file << document).flush()) {
    return std::unexpected("--gtest_output names `" + platform::path_argument(path) +
                           "`, which cannot be written");
  }
  return {};
}

}  // namespace bridle::adoption
