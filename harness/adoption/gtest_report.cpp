#include "bridle/harness/adoption/gtest_report.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "bridle/harness/adoption/gtest_access.hpp"
#include "bridle/harness/adoption/gtest_case_parts.hpp"
#include "bridle/harness/execution/case_details.hpp"
#include "bridle/harness/formats/report_format.hpp"
#include "bridle/harness/formats/report_output.hpp"
#include "bridle/harness/settings/runner_environment.hpp"
#include "bridle/platform/process.hpp"

namespace bridle::adoption {
namespace {

/// Whether this run writes a document: else no case records anything for
/// one, and a run of many small cases pays nothing for it. Set before the
/// first case runs, in every process of the run, which all read the flag.
bool& document_wanted() {
  static bool wanted = false;
  return wanted;
}

RecordedPart recorded_part(const testing::TestPartResult& part) {
  RecordedPart recorded;
  recorded.kind = part.skipped() ? RecordedPart::Kind::skip : RecordedPart::Kind::failure;
  if (part.file_name() != nullptr) recorded.file = part.file_name();
  recorded.line = part.line_number();
  recorded.message = part.message();
  return recorded;
}

std::vector<RecordedProperty> properties_of(const testing::TestResult& result) {
  std::vector<RecordedProperty> properties;
  for (int i = 0; i < result.test_property_count(); ++i) {
    const testing::TestProperty& property = result.GetTestProperty(i);
    properties.push_back({property.key(), property.value()});
  }
  return properties;
}

void add_parts(RecordedTest& record, const std::vector<testing::TestPartResult>& parts) {
  for (const testing::TestPartResult& part : parts) {
    if (part.failed() || part.skipped()) record.parts.push_back(recorded_part(part));
  }
}

std::string iso8601(std::int64_t ms) { return googletest_iso8601(ms); }

/// A suite's time: from the start of its first test to the end of its
/// last, as GoogleTest's runner, which runs a suite's tests one after
/// another, times it; a suite none of whose tests ran never started.
struct SuiteSpan {
  std::optional<std::int64_t> first;
  std::int64_t last = 0;

  void add(std::int64_t start, std::int64_t elapsed) {
    first = first ? std::min(*first, start) : start;
    last = std::max(last, start + elapsed);
  }

  void time(DocumentSuite& suite) const {
    suite.timestamp = iso8601(first.value_or(0));
    suite.elapsed_ms = first ? last - *first : 0;
  }
};

/// GoogleTest's document of the run, written to the file once the run is
/// over, from the last result of each test (GoogleTest's document of a
/// repeated run is that of its last round).
class GoogleTestDocumentFormat final : public ReportFormat {
 public:
  GoogleTestDocumentFormat(ReportOutput& output, const AdoptedTable& table, bool json)
      : output_(output), table_(table), json_(json) {}

  Status on_run_start(std::size_t, std::optional<std::uint64_t> shuffle_seed) override {
    started_ms_ = googletest_now_ms();
    if (shuffle_seed) random_seed_ = static_cast<std::int64_t>(*shuffle_seed);
    return {};
  }

  Status on_case_start(const CaseDescriptor& descriptor) override {
    handed_over_ms_[descriptor.row] = googletest_now_ms();
    return {};
  }

  Status on_result(const CompletedCase& completed, const RunState&) override {
    last_results_.insert_or_assign(completed.descriptor->row, completed);
    return {};
  }

  std::expected<bool, platform::PlatformError> on_run_finish(const RunState& state) override {
    const Document document = whole_document();
    const std::string text = json_ ? googletest_json(document) : googletest_xml(document);
    if (auto written = output_.write(text); !written) return std::unexpected(written.error());
    return state.failed == 0;
  }

 private:
  /// The test's entry, and when it started (none: it did not run); what
  /// its suite recorded goes to `suite`.
  DocumentTest document_test(const AdoptedTest& adopted, const CompletedCase& completed,
                             std::optional<std::int64_t>& start, DocumentSuite& suite) const {
    const testing::TestInfo& info = *adopted.test;
    DocumentTest test;
    test.name = info.name();
    if (info.value_param() != nullptr) test.value_param = info.value_param();
    if (info.type_param() != nullptr) test.type_param = info.type_param();
    test.file = info.file() != nullptr ? info.file() : "";
    test.line = info.line();
    test.disabled = is_disabled(info.test_suite_name(), info.name());
    const std::optional<RecordedTest> record = decode_record(completed.result.details);
    test.run = record || completed.result.kind != ResultKind::ignored;
    if (!test.run) {
      test.timestamp = iso8601(0);
      return test;
    }
    if (record) {
      start = record->start_ms;
      test.elapsed_ms = record->elapsed_ms;
      test.properties = record->properties;
      merge_properties(suite.properties, record->suite_properties);
    } else {
      auto handed_over = handed_over_ms_.find(completed.descriptor->row);
      start = handed_over != handed_over_ms_.end() ? handed_over->second : started_ms_;
      if (const auto& time = completed.exec_time) {
        test.elapsed_ms = static_cast<std::int64_t>(time->seconds * 1000 + time->nanos / 1000000);
      }
    }
    test.timestamp = iso8601(*start);
    test.parts = document_parts(record, completed.result, completed.captured, test.file, test.line);
    const bool flaky = !completed.result.is_failure();
    for (const FailedTry& failed : completed.failed_tries) {
      test.retries.push_back(document_retry(failed, flaky, test.file, test.line));
    }
    test.output = completed.captured;
    return test;
  }

  Document whole_document() const {
    Document document;
    document.timestamp = iso8601(started_ms_);
    document.elapsed_ms = googletest_now_ms() - started_ms_;
    document.random_seed = random_seed_;
    const testing::TestSuite* current = nullptr;
    SuiteSpan span;
    for (std::size_t row = 0; row < table_.tests().size(); ++row) {
      auto completed = last_results_.find(row);
      if (completed == last_results_.end()) continue;
      const AdoptedTest& adopted = table_.tests()[row];
      if (adopted.suite != current) {
        if (current != nullptr) span.time(document.suites.back());
        current = adopted.suite;
        document.suites.push_back({current->name(), {}, 0, {}});
        span = {};
      }
      std::optional<std::int64_t> start;
      DocumentTest test = document_test(adopted, completed->second, start, document.suites.back());
      if (start) span.add(*start, test.elapsed_ms);
      document.suites.back().tests.push_back(std::move(test));
    }
    if (current != nullptr) span.time(document.suites.back());
    return document;
  }

  ReportOutput& output_;
  const AdoptedTable& table_;
  bool json_;
  std::int64_t started_ms_ = 0;
  std::optional<std::int64_t> random_seed_;
  std::map<std::size_t, std::int64_t> handed_over_ms_;
  std::map<std::size_t, CompletedCase> last_results_;
};

}  // namespace

std::int64_t googletest_now_ms() { return googletest_time_ms(); }

void attach_googletest_record(const testing::TestSuite& suite, const testing::TestResult& result) {
  if (!document_wanted()) return;
  std::vector<testing::TestPartResult> parts;
  for (int i = 0; i < result.total_part_count(); ++i) parts.push_back(result.GetTestPartResult(i));
  RecordedTest record;
  record.start_ms = result.start_timestamp();
  record.elapsed_ms = result.elapsed_time();
  add_parts(record, parts);
  record.properties = properties_of(result);
  record.suite_properties = properties_of(suite.ad_hoc_test_result());
  attach_case_details(encode_record(record));
}

void attach_googletest_record(std::int64_t start_ms, std::int64_t elapsed_ms,
                              const std::vector<testing::TestPartResult>& parts) {
  if (!document_wanted()) return;
  RecordedTest record;
  record.start_ms = start_ms;
  record.elapsed_ms = elapsed_ms;
  add_parts(record, parts);
  attach_case_details(encode_record(record));
}

std::expected<void, std::string> write_googletest_document(ReportFileRequest& request,
                                                           const AdoptedTable& table) {
  const bool json = request.format == FormatKind::json;
  request.path = path_from_text(googletest_output_file());
  // As GoogleTest opens it: its directory made first.
  std::error_code error;
  if (const auto directory = request.path.parent_path(); !directory.empty()) {
    std::filesystem::create_directories(directory, error);
    if (error) {
      return std::unexpected(request.named_by + " names `" + platform::path_argument(request.path) +
                             "`, whose directory cannot be made: " + error.message());
    }
  }
  document_wanted() = true;
  request.document =
      FileDocument{json ? "GoogleTest's JSON report" : "GoogleTest's XML report",
                   [&table, json](ReportOutput& file) -> std::unique_ptr<ReportFormat> {
                     return std::make_unique<GoogleTestDocumentFormat>(file, table, json);
                   }};
  return {};
}

}  // namespace bridle::adoption
