#include "bridle/harness/drivers/gtest_driver.hpp"

#include <algorithm>

#include "bridle/harness/drivers/line_reader.hpp"
#include "bridle/harness/drivers/xml_case_reader.hpp"
#include "bridle/harness/drivers/xml_stream.hpp"

namespace bridle {

namespace {

constexpr std::string_view kRun = "[ RUN      ] ";
constexpr std::string_view kPassed = "[       OK ] ";
constexpr std::string_view kFailed = "[  FAILED  ] ";
constexpr std::string_view kSkipped = "[  SKIPPED ] ";

/// The variables that would make a batch run other than its cases once
/// each, set to what every release takes as off. `GTEST_BRIEF` would hide
/// the lines of passing cases (1.11 and later); shards would split the batch.
std::vector<std::pair<std::string, std::string>> neutral_environment() {
  return {{"GTEST_BRIEF", "0"},           {"GTEST_COLOR", "no"},
          {"GTEST_REPEAT", "1"},          {"GTEST_SHUFFLE", "0"},
          {"GTEST_FAIL_FAST", "0"},       {"GTEST_TOTAL_SHARDS", "1"},
          {"GTEST_SHARD_INDEX", "0"},     {"GTEST_ALSO_RUN_DISABLED_TESTS", "0"},
          {"GTEST_BREAK_ON_FAILURE", "0"}};
}

bool disabled_part(std::string_view part) {
  return part.starts_with("DISABLED_") || part.find("/DISABLED_") != std::string_view::npos;
}

/// Whether GoogleTest leaves the listed case out unless asked to run
/// disabled tests: its suite's or its own name, either side of the first
/// dot of `Suite.Name`, says DISABLED_.
bool listed_disabled(const ListedCase& listed) {
  const std::string_view name = listed.name;
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return disabled_part(name);
  return disabled_part(name.substr(0, dot)) || disabled_part(name.substr(dot + 1));
}

/// The text listing: a suite line (`Suite.`, maybe `  # TypeParam = int`),
/// then its cases indented by two spaces (maybe `  # GetParam() = 1`).
std::vector<ListedCase> parse_text_listing(std::string_view text) {
  std::vector<ListedCase> cases;
  std::string suite;
  std::string suite_parameter;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::string_view parameter;
    if (const std::size_t note = line.find("  # "); note != std::string_view::npos) {
      parameter = line.substr(note + 4);
      line = line.substr(0, note);
    }
    if (line.starts_with("  ") && !suite.empty()) {
      const auto name = line.substr(2);
      if (name.empty() || name.find(' ') != std::string_view::npos) continue;
      cases.push_back({.name = suite + "." + std::string{name},
                       .suite = suite,
                       .tags = {},
                       .parameter = std::string{parameter.empty() ? suite_parameter : parameter},
                       .file = {},
                       .line = 0,
                       .runs = !gtest_disabled(suite, name)});
    } else if (line.ends_with('.') && line.size() > 1 && line.find(' ') == std::string_view::npos) {
      suite = line.substr(0, line.size() - 1);
      suite_parameter = parameter;
    } else {
      suite.clear();
    }
  }
  return cases;
}

/// The XML listing (`--gtest_output=xml` beside `--gtest_list_tests`).
std::expected<std::vector<ListedCase>, std::string> parse_xml_listing(std::string_view text) {
  std::vector<ListedCase> cases;
  std::string suite;
  bool complete = false;
  for_each_xml_event(text, [&](const XmlEvent& element) {
    if (element.kind == XmlEvent::Kind::end && element.name == "testsuites") complete = true;
    if (element.kind != XmlEvent::Kind::start) return;
    if (element.name == "testsuite") suite = element.attribute("name");
    if (element.name != "testcase") return;
    const auto name = element.attribute("name");
    auto parameter = element.attribute("type_param");
    if (parameter.empty()) parameter = element.attribute("value_param");
    cases.push_back({.name = suite + "." + std::string{name},
                     .suite = suite,
                     .tags = {},
                     .parameter = std::string{parameter},
                     .file = std::string{element.attribute("file")},
                     .line = line_number(element.attribute("line")),
                     .runs = !gtest_disabled(suite, name)});
  });
  if (!complete) return std::unexpected("its GoogleTest listing is not a complete XML document");
  return cases;
}

/// Whether a line names the case's end: the name, then its parameter note
/// (`, where GetParam() = 5`) or its duration.
bool names_end_of(std::string_view rest, std::string_view name) {
  return rest.starts_with(name) && rest.size() > name.size() &&
         (rest[name.size()] == ' ' || rest[name.size()] == ',');
}

/// Whether a line opens GoogleTest's own account of a failure or a skip:
/// `file:line: Failure`, `unknown file: Failure`, `file(line): error: ...`
/// (as built by Microsoft's compiler), `file:line: Skipped`.
bool opens_account(std::string_view line) {
  return line.ends_with(": Failure") || line.ends_with(": Skipped") ||
         line.find("): error: ") != std::string_view::npos;
}

/// Reads the lines GoogleTest prints while it runs. A case's own output
/// shares the stream, so a marker may stand after text without a line feed;
/// the failure text is GoogleTest's account of the failure, from its first
/// `file:line: Failure` to the case's end (everything the case printed,
/// when no such line came).
class GtestReader final : public LineReporterReader {
 private:
  void take_line(std::string_view line, std::vector<CaseEvent>& events) override {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (const std::size_t at = line.find(kRun); at != std::string_view::npos) {
      if (running_) return note(line);
      running_ = std::string{line.substr(at + kRun.size())};
      account_.clear();
      printed_.clear();
      events.push_back(
          {.kind = CaseEvent::Kind::started, .name = *running_, .verdict = {}, .failure_text = {}});
      return;
    }
    if (!running_) return;
    static constexpr std::pair<std::string_view, CaseVerdict> kEnds[] = {
        {kPassed, CaseVerdict::passed},
        {kFailed, CaseVerdict::failed},
        {kSkipped, CaseVerdict::skipped}};
    for (auto [marker, verdict] : kEnds) {
      const std::size_t at = line.find(marker);
      if (at == std::string_view::npos || !names_end_of(line.substr(at + marker.size()), *running_))
        continue;
      if (at > 0) note(line.substr(0, at));
      CaseEvent event{.kind = CaseEvent::Kind::ended,
                      .name = std::move(*running_),
                      .verdict = verdict,
                      .failure_text = {}};
      running_.reset();
      if (verdict != CaseVerdict::passed)
        event.failure_text = std::string{trimmed(account_.empty() ? printed_ : account_)};
      events.push_back(std::move(event));
      return;
    }
    note(line);
  }

  void note(std::string_view line) {
    if (!account_.empty() || opens_account(line)) {
      account_ += line;
      account_ += '\n';
    } else {
      printed_ += line;
      printed_ += '\n';
    }
  }

  std::string account_;
  std::string printed_;
};

class GtestDriver final : public FrameworkDriver {
 public:
  std::string_view name() const override { return "GoogleTest"; }

  std::vector<std::string> probe_arguments() const override { return {"--help"}; }

  bool recognises(std::string_view answer) const override {
    return answer.find("This program contains tests written using Google Test.") !=
           std::string_view::npos;
  }

  DriverCommand listing_command(const std::string& report_path) const override {
    return {.arguments = {"--gtest_list_tests", "--gtest_filter=*",
                          "--gtest_output=xml:" + report_path},
            .environment = neutral_environment(),
            .reports_to_file = true};
  }

  // The text listing alone: the XML one costs a program of 10,000 tests
  // four times as much as the text, more than a third of running them.
  // Without `--gtest_output` a program follows GTEST_OUTPUT or, failing
  // that, XML_OUTPUT_FILE, and would write its XML listing where they say
  // (the working directory, for an empty one): an empty GTEST_OUTPUT asks
  // for no document.
  DriverCommand listing_command_without_positions(const std::string&) const override {
    auto environment = neutral_environment();
    environment.emplace_back("GTEST_OUTPUT", "");
    return {.arguments = {"--gtest_list_tests", "--gtest_filter=*"},
            .environment = std::move(environment),
            .reports_to_file = false};
  }

  std::expected<std::vector<ListedCase>, std::string> parse_listing(
      const ProgramAnswer& answer) const override {
    // Releases that write no XML listing still print the text one.
    if (trimmed(answer.report).empty()) return parse_text_listing(answer.standard_output);
    auto cases = parse_xml_listing(answer.report);
    if (!cases) return cases;
    // The text gives the parameter note as the program prints it.
    const auto noted = parse_text_listing(answer.standard_output);
    if (noted.size() == cases->size()) {
      for (std::size_t i = 0; i < noted.size(); ++i)
        if (noted[i].name == (*cases)[i].name) (*cases)[i].parameter = noted[i].parameter;
    }
    return cases;
  }

  bool shares_process(const ListedCase& before, const ListedCase& after) const override {
    return before.suite == after.suite;
  }

  // From 1.12 a filter of exact names is a set; earlier releases match each
  // case against the whole filter, which a later change may avoid by shards.
  bool splits_listing(std::size_t) const override { return true; }

  // A DISABLED_ case asked for (a run that includes ignored cases) runs
  // only beside GoogleTest's flag, which would run every disabled case a
  // wildcard reaches: the batch then names its cases.
  DriverCommand batch_command(const Batch& batch, const std::string&) const override {
    const bool runs_disabled = std::ranges::any_of(batch.cases(), [](const ListedCase& listed) {
      return listed.runs && listed_disabled(listed);
    });
    const bool runs_all = std::ranges::all_of(batch.listing, &ListedCase::runs);
    std::string filter = "--gtest_filter=";
    if (batch.count == batch.listing.size() && (!runs_disabled || runs_all)) {
      filter += '*';
    } else {
      for (const auto& listed : batch.cases()) {
        if (!listed.runs) continue;
        if (filter.back() != '=') filter += ':';
        filter += listed.name;
      }
    }
    DriverCommand command{.arguments = {"--gtest_color=no", std::move(filter)},
                          .environment = neutral_environment(),
                          .reports_to_file = false};
    if (runs_disabled) command.arguments.emplace_back("--gtest_also_run_disabled_tests");
    return command;
  }

  std::unique_ptr<ReporterReader> reporter() const override {
    return std::make_unique<GtestReader>();
  }
};

}  // namespace

bool gtest_disabled(std::string_view suite, std::string_view name) {
  return disabled_part(suite) || disabled_part(name);
}

const FrameworkDriver& gtest_driver() {
  static const GtestDriver driver;
  return driver;
}

}  // namespace bridle
