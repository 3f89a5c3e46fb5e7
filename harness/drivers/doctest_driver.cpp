#include "bridle/harness/drivers/doctest_driver.hpp"

#include "bridle/harness/drivers/xml_case_reader.hpp"
#include "bridle/harness/drivers/xml_stream.hpp"

namespace bridle {

namespace {

// The order both the listing and every batch use, so that positions agree.
constexpr std::string_view kOrder = "--dt-order-by=file";

std::optional<CaseVerdict> doctest_verdict(const XmlEvent& element) {
  if (element.name != "OverallResultsAsserts" || element.attribute("test_case_success").empty())
    return std::nullopt;
  return element.attribute("test_case_success") == "true" ? CaseVerdict::passed
                                                          : CaseVerdict::failed;
}

bool doctest_failure(const XmlEvent& element) {
  if (element.name == "Expression") return element.attribute("success") == "false";
  if (element.name == "Message")
    return element.attribute("type").find("ERROR") != std::string_view::npos;
  return element.name == "Exception";
}

constexpr XmlReporterShape kShape{
    .case_element = "TestCase",
    .left_out = [](const XmlEvent& start) { return start.attribute("skipped") == "true"; },
    .is_failure = doctest_failure,
    .is_skip = nullptr,
    .verdict_of = doctest_verdict,
};

class DoctestDriver final : public FrameworkDriver {
 public:
  std::string_view name() const override { return "doctest"; }

  std::vector<std::string> probe_arguments() const override { return {"--help"}; }

  bool recognises(std::string_view answer) const override {
    return answer.find("[doctest] doctest version is \"") != std::string_view::npos;
  }

  DriverCommand listing_command(const std::string& report_path) const override {
    return {.arguments = {"--dt-list-test-cases", "--dt-reporters=xml", std::string{kOrder},
                          "--dt-out=" + report_path},
            .environment = {},
            .reports_to_file = true};
  }

  std::expected<std::vector<ListedCase>, std::string> parse_listing(
      const ProgramAnswer& answer) const override {
    bool complete = false;
    std::vector<ListedCase> cases;
    for_each_xml_event(answer.report, [&](const XmlEvent& element) {
      if (element.kind == XmlEvent::Kind::end && element.name == "doctest") complete = true;
      if (element.kind != XmlEvent::Kind::start || element.name != "TestCase") return;
      cases.push_back({.name = std::string{element.attribute("name")},
                       .suite = std::string{element.attribute("testsuite")},
                       .tags = {},
                       .parameter = {},
                       .file = std::string{element.attribute("filename")},
                       .line = line_number(element.attribute("line")),
                       .runs = true});
    });
    if (!complete) return std::unexpected("its doctest listing is not a complete XML document");
    return cases;
  }

  bool shares_process(const ListedCase&, const ListedCase&) const override { return false; }

  // A range costs doctest nothing per case.
  bool splits_listing(std::size_t) const override { return true; }

  DriverCommand batch_command(const Batch& batch, const std::string& report_path) const override {
    // Positions count from 1, among the cases that pass the (absent) filters.
    // Without `--dt-no-skipped-summary` the XML reporter writes an element
    // for every case outside the range: each batch would pay for the whole
    // listing.
    return {.arguments = {"--dt-reporters=xml", std::string{kOrder},
                          "--dt-first=" + std::to_string(batch.first + 1),
                          "--dt-last=" + std::to_string(batch.first + batch.count),
                          "--dt-no-skipped-summary=true", "--dt-out=" + report_path},
            .environment = {},
            .reports_to_file = true};
  }

  std::unique_ptr<ReporterReader> reporter() const override { return make_xml_case_reader(kShape); }
};

}  // namespace

const FrameworkDriver& doctest_driver() {
  static const DoctestDriver driver;
  return driver;
}

}  // namespace bridle
