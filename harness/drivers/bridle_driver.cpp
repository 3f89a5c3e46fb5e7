#include "bridle/harness/drivers/bridle_driver.hpp"

#include <nlohmann/json.hpp>

#include "bridle/harness/drivers/line_reader.hpp"
#include "bridle/harness/drivers/xml_case_reader.hpp"

namespace bridle {

namespace {

using nlohmann::json;

/// What Bridle's own help says of its cases, each at a line's start.
constexpr std::string_view kHarnessHelpLines[] = {
    "Test Attributes:",
    "    case         - Marks a function as a test to be run. The function",
};
/// GoogleTest's help, and the line an adopted program adds after it.
constexpr std::string_view kAdoptedHelpLines[] = {
    "This program contains tests written using Google Test.",
    "This program runs its tests under Bridle: --bridle_help lists Bridle's options.",
};

/// Whether the text holds the words at the start of one of its lines.
bool has_line_start(std::string_view text, std::string_view words) {
  for (std::size_t at = text.find(words); at != std::string_view::npos;
       at = text.find(words, at + 1)) {
    if (at == 0 || text[at - 1] == '\n') return true;
  }
  return false;
}

bool has_line_starts(std::string_view text, std::span<const std::string_view> lines) {
  for (auto line : lines)
    if (!has_line_start(text, line)) return false;
  return true;
}

/// The variables that would make a batch run other than its cases once
/// each, on one thread, with their output captured and no report of its
/// own: Bridle's shards, retries, repeats and shuffle, and the files a
/// supervising runner names, which are `bridle run`'s. An empty value is
/// unset to the harness. The unstable options need a development build.
std::vector<std::pair<std::string, std::string>> neutral_environment() {
  return {{"HARNESS_DEV_BUILD", "1"},
          {"HARNESS_NOCAPTURE", "0"},
          {"HARNESS_SHUFFLE", "0"},
          {"HARNESS_PARTITION", ""},
          {"TEST_TOTAL_SHARDS", ""},
          {"TEST_SHARD_INDEX", ""},
          // GoogleTest, in an adopted program, takes no empty count.
          {"GTEST_TOTAL_SHARDS", "1"},
          {"GTEST_SHARD_INDEX", "0"},
          {"TESTBRIDGE_TEST_ONLY", ""},
          {"HARNESS_RETRIES", ""},
          {"HARNESS_REPEAT", ""},
          {"HARNESS_DISCOVERY", ""},
          {"HARNESS_WORKER", ""},
          {"HARNESS_WORKER_PROCESSES", "1"},
          {"XML_OUTPUT_FILE", ""},
          {"TEST_PREMATURE_EXIT_FILE", ""},
          {"TEST_SHARD_STATUS_FILE", ""},
          {"GTEST_SHARD_STATUS_FILE", ""}};
}

/// Beside those, GoogleTest's own variables, which an adopted program reads.
std::vector<std::pair<std::string, std::string>> adopted_environment() {
  auto environment = neutral_environment();
  environment.insert(environment.end(), {{"GTEST_REPEAT", "1"},
                                         {"GTEST_SHUFFLE", "0"},
                                         {"GTEST_FAIL_FAST", "0"},
                                         {"GTEST_BRIEF", "0"},
                                         {"GTEST_COLOR", "no"},
                                         {"GTEST_OUTPUT", ""},
                                         {"GTEST_ALSO_RUN_DISABLED_TESTS", "0"},
                                         {"GTEST_BREAK_ON_FAILURE", "0"}});
  return environment;
}

/// The event object a line of the stream holds, or null. A line of the
/// program's own before the first object is not the stream's.
json event_of(std::string_view line) {
  const std::size_t at = line.find("{ \"type\": ");
  if (at == std::string_view::npos) return nullptr;
  json event = json::parse(line.substr(at), nullptr, false);
  if (event.is_discarded() || !event.is_object()) return nullptr;
  return event;
}

std::string text_of(const json& event, const char* key) {
  const auto found = event.find(key);
  return found != event.end() && found->is_string() ? found->get<std::string>() : std::string{};
}

/// The GoogleTest test suite of an adopted case: its name up to the dot
/// (`Prefix/Suite.Name/0` is of `Prefix/Suite`); neither part holds one.
std::string adopted_suite(std::string_view name) {
  return std::string{name.substr(0, name.find('.'))};
}

std::expected<std::vector<ListedCase>, std::string> parse_json_listing(std::string_view text,
                                                                       bool adopted) {
  std::vector<ListedCase> cases;
  bool complete = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const json event = event_of(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (event.is_null()) continue;
    const std::string type = text_of(event, "type");
    const std::string kind = text_of(event, "event");
    if (type == "suite" && kind == "completed") complete = true;
    if ((type != "test" && type != "benchmark") || kind != "discovered") continue;
    ListedCase listed;
    listed.name = text_of(event, "name");
    if (adopted) listed.suite = adopted_suite(listed.name);
    listed.file = text_of(event, "source_path");
    const auto line = event.find("start_line");
    if (line != event.end() && line->is_number_unsigned()) listed.line = line->get<unsigned>();
    const auto ignore = event.find("ignore");
    listed.runs = !(ignore != event.end() && ignore->is_boolean() && ignore->get<bool>());
    cases.push_back(std::move(listed));
  }
  if (!complete) return std::unexpected("its Bridle listing does not reach its end");
  return cases;
}

/// The line that names a failure in what a case printed: Bridle's report
/// of an abort (`thread 'NAME' (ID) panicked at FILE:LINE:COLUMN:`, then
/// its text) as `panicked at FILE:LINE:COLUMN: TEXT`, or the line that
/// opens GoogleTest's account of one (`FILE:LINE: Failure`, or
/// `FILE(LINE): error: ` as built by Microsoft's compiler) as it is; none
/// when it printed neither.
std::optional<std::string> failure_heading(std::string_view printed) {
  constexpr std::string_view kPanicked = " panicked at ";
  while (!printed.empty()) {
    const std::size_t end = printed.find('\n');
    std::string_view line = printed.substr(0, end);
    printed = end == std::string_view::npos ? std::string_view{} : printed.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t panicked = line.find(kPanicked);
    if (line.starts_with("thread '") && panicked != std::string_view::npos && line.ends_with(':')) {
      std::string heading{line.substr(panicked + 1, line.size() - panicked - 2)};
      std::string_view text = printed.substr(0, printed.find('\n'));
      if (text.ends_with('\r')) text.remove_suffix(1);
      if (!text.empty()) heading += ": " + std::string{text};
      return heading;
    }
    if (line.ends_with(": Failure") || line.find("): error: ") != std::string_view::npos)
      return std::string{line};
  }
  return std::nullopt;
}

/// A failure as the program's own report tells it, under a first line that
/// names it: the reason the program's supervisor gave (a signal, an exit,
/// a deadline, a missing abort) or else the case's own account's heading,
/// unless the case's output starts with it. Then everything the case
/// printed, in order, its account among it.
std::string failure_text_of(const json& event) {
  std::string heading = text_of(event, "message");
  if (const std::string reason = text_of(event, "reason"); !reason.empty())
    heading += heading.empty() ? reason : "\n" + reason;
  const std::string printed{trimmed(text_of(event, "stdout"))};
  if (heading.empty()) {
    const auto account = failure_heading(printed);
    if (account && !printed.starts_with(*account + "\n") && printed != *account) heading = *account;
  }
  if (heading.empty()) return printed;
  return printed.empty() ? heading : heading + "\n" + printed;
}

/// What an ignored case's line says of it: the reason it was given (a
/// skip's own message), else nothing.
std::string ignored_text_of(const json& event) { return text_of(event, "message"); }

/// Reads Bridle's JSON event stream, a line at a time: `started`, then
/// `ok`, `failed` or `ignored` for each case; the suite's lines and a long
/// case's `timeout` are no events.
class BridleJsonReader final : public LineReporterReader {
 private:
  void take_line(std::string_view line, std::vector<CaseEvent>& events) override {
    const json event = event_of(line);
    if (event.is_null() || text_of(event, "type") != "test") return;
    const std::string kind = text_of(event, "event");
    std::string name = text_of(event, "name");
    if (kind == "started") {
      running_ = name;
      events.push_back({.kind = CaseEvent::Kind::started,
                        .name = std::move(name),
                        .verdict = {},
                        .failure_text = {}});
      return;
    }
    static constexpr std::pair<std::string_view, CaseVerdict> kEnds[] = {
        {"ok", CaseVerdict::passed},
        {"failed", CaseVerdict::failed},
        {"ignored", CaseVerdict::skipped}};
    for (auto [word, verdict] : kEnds) {
      if (kind != word) continue;
      if (running_ == name) running_.reset();
      events.push_back({.kind = CaseEvent::Kind::ended,
                        .name = std::move(name),
                        .verdict = verdict,
                        .failure_text = verdict == CaseVerdict::failed    ? failure_text_of(event)
                                        : verdict == CaseVerdict::skipped ? ignored_text_of(event)
                                                                          : std::string{}});
      return;
    }
  }
};

/// The part of both drivers that does not depend on how options are spelled.
class BridleProtocolDriver : public FrameworkDriver {
 public:
  std::vector<std::string> probe_arguments() const override { return {"--help"}; }

  // Within a batch the program keeps a group's cases apart and sets up an
  // adopted test suite in each worker itself. Its listing names no group,
  // so a batch may end anywhere: two batches at once may overlap a group.
  bool shares_process(const ListedCase&, const ListedCase&) const override { return false; }

  // A selection of exact names is a pass over the cases for each name: a
  // batch of a few hundred names costs little beside its cases.
  bool splits_listing(std::size_t) const override { return true; }

  std::unique_ptr<ReporterReader> reporter() const override {
    return std::make_unique<BridleJsonReader>();
  }

 protected:
  /// The names the batch runs; none when it is the whole listing, which
  /// needs no filter (its ignored cases run as ignored, and are no part of
  /// the batch's events).
  static std::optional<std::vector<std::string>> selected_names(const Batch& batch) {
    if (batch.count == batch.listing.size()) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& listed : batch.cases())
      if (listed.runs) names.push_back(listed.name);
    return names;
  }
};

class BridleDriver final : public BridleProtocolDriver {
 public:
  std::string_view name() const override { return "Bridle"; }

  bool recognises(std::string_view answer) const override {
    return has_line_starts(answer, kHarnessHelpLines);
  }

  DriverCommand listing_command(const std::string&) const override {
    return {.arguments = {"-Z", "unstable-options", "--list", "--format=json"},
            .environment = neutral_environment(),
            .reports_to_file = false};
  }

  std::expected<std::vector<ListedCase>, std::string> parse_listing(
      const ProgramAnswer& answer) const override {
    return parse_json_listing(answer.standard_output, false);
  }

  DriverCommand batch_command(const Batch& batch, const std::string&) const override {
    std::vector<std::string> arguments = {"-Z", "unstable-options", "--format=json",
                                          "--test-threads=1", "--color=never"};
    auto names = selected_names(batch);
    if (names && names->empty()) {
      // Every name holds the empty text: nothing runs.
      arguments.emplace_back("--skip=");
    } else if (names) {
      // After `--`, a name that starts with a dash is a name.
      arguments.insert(arguments.end(), {"--exact", "--"});
      arguments.insert(arguments.end(), std::make_move_iterator(names->begin()),
                       std::make_move_iterator(names->end()));
    }
    return {.arguments = std::move(arguments),
            .environment = neutral_environment(),
            .reports_to_file = false};
  }
};

class AdoptedGtestDriver final : public BridleProtocolDriver {
 public:
  std::string_view name() const override { return "Bridle (adopted GoogleTest)"; }

  bool recognises(std::string_view answer) const override {
    return has_line_starts(answer, kAdoptedHelpLines);
  }

  DriverCommand listing_command(const std::string&) const override {
    return {.arguments = {"--bridle_unstable_options", "--bridle_list", "--bridle_format=json",
                          "--gtest_filter=*"},
            .environment = adopted_environment(),
            .reports_to_file = false};
  }

  std::expected<std::vector<ListedCase>, std::string> parse_listing(
      const ProgramAnswer& answer) const override {
    return parse_json_listing(answer.standard_output, true);
  }

  // GoogleTest's names are identifiers joined by `.` and `/`, which its
  // filter takes literally; from 1.12, the release adopted, a filter of
  // exact names is a set.
  DriverCommand batch_command(const Batch& batch, const std::string&) const override {
    std::string filter = "--gtest_filter=";
    const auto names = selected_names(batch);
    if (!names) filter += '*';
    // An empty list of names is one that matches none.
    if (names && names->empty()) filter += "-*";
    for (const auto& name : names.value_or(std::vector<std::string>{})) {
      if (filter.back() != '=') filter += ':';
      filter += name;
    }
    return {.arguments = {"--bridle_unstable_options", "--bridle_format=json",
                          "--bridle_test_threads=1", "--bridle_color=never", std::move(filter)},
            .environment = adopted_environment(),
            .reports_to_file = false};
  }
};

}  // namespace

const FrameworkDriver& bridle_driver() {
  static const BridleDriver driver;
  return driver;
}

const FrameworkDriver& adopted_gtest_driver() {
  static const AdoptedGtestDriver driver;
  return driver;
}

}  // namespace bridle
