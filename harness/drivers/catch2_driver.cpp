#include "bridle/harness/drivers/catch2_driver.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "bridle/harness/drivers/xml_case_reader.hpp"
#include "bridle/harness/drivers/xml_stream.hpp"

namespace bridle {

namespace {

constexpr std::size_t kLargestSplitListing = 1000;

std::optional<CaseVerdict> catch2_verdict(const XmlEvent& element) {
  if (element.name != "OverallResult") return std::nullopt;
  if (element.attribute("success") != "true") return CaseVerdict::failed;
  // v3's SKIP: a case that skipped without failing.
  const auto skips = element.attribute("skips");
  return !skips.empty() && skips != "0" ? CaseVerdict::skipped : CaseVerdict::passed;
}

bool catch2_failure(const XmlEvent& element) {
  if (element.name == "Expression") return element.attribute("success") == "false";
  return element.name == "Failure" || element.name == "Exception" ||
         element.name == "FatalErrorCondition";
}

constexpr XmlReporterShape kShape{
    .case_element = "TestCase",
    .left_out = nullptr,
    .is_failure = catch2_failure,
    .is_skip = [](const XmlEvent& element) { return element.name == "Skip"; },
    .verdict_of = catch2_verdict,
};

/// A listed name as Catch2's reporters write it: they leave out the white
/// space around a name (the listing keeps it), and its filter matches names
/// without it, so the case is known by that name throughout.
std::string_view reported_name(std::string_view listed) { return trimmed(listed); }

/// What a batch's spec needs of the cases of one file tag.
struct TaggedFile {
  std::size_t in_batch = 0;
  std::vector<std::string_view> left_out;  // names of its cases outside the batch
  std::set<std::string> lowered;           // every name of the file, lower case
  /// No two names of the file are one to Catch2 (which compares them
  /// without case) and none ends in a wildcard: each name excludes one case.
  bool names_exclude_exactly = true;
};

std::string lowered(std::string_view text) {
  std::string out{text};
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

/// Catch2 v2's spec of the batch under `-#`, which tags each case with its
/// file's name, so that a case is matched against a filter per file rather
/// than against each name (about 90 ns a name). A file wholly in the batch
/// is its tag; a file the batch cuts (the rest of a batch after a crash) is
/// its tag without the names of its cases left out or, where those names
/// could exclude others or are more, its tag with each name in the batch.
/// None when a case's file gives no tag.
std::optional<std::string> catch2_v2_file_spec(const Batch& batch) {
  for (const auto& listed : batch.cases())
    if (!catch2_file_tag(listed.file)) return std::nullopt;
  std::map<std::string, TaggedFile> files;
  const std::size_t end = batch.first + batch.count;
  for (std::size_t i = 0; i < batch.listing.size(); ++i) {
    const auto tag = catch2_file_tag(batch.listing[i].file);
    if (!tag) continue;
    TaggedFile& file = files[*tag];
    const std::string_view name = batch.listing[i].name;
    if (i >= batch.first && i < end) {
      ++file.in_batch;
    } else {
      file.left_out.push_back(name);
    }
    if (!file.lowered.insert(lowered(name)).second || name.starts_with('*') || name.ends_with('*'))
      file.names_exclude_exactly = false;
  }
  std::string spec;
  std::set<std::string> whole_given;
  for (const auto& listed : batch.cases()) {
    const std::string tag = *catch2_file_tag(listed.file);
    if (whole_given.contains(tag)) continue;
    const TaggedFile& file = files[tag];
    if (!spec.empty()) spec += ',';
    spec += "[" + tag + "]";
    if (!file.left_out.empty() &&
        (!file.names_exclude_exactly || file.left_out.size() > file.in_batch)) {
      spec += catch2_name_spec(listed.name);
      continue;
    }
    spec += "~[.]";
    for (const auto name : file.left_out) spec += "~" + catch2_name_spec(name);
    whole_given.insert(tag);
  }
  return spec;
}

/// The arguments of a batch: the XML reporter into the file, in declaration
/// order (the listing's), then what selects the batch.
std::vector<std::string> batch_arguments(const Batch& batch, const std::string& report_path,
                                         bool has_shards) {
  std::vector<std::string> arguments = {"--reporter", "xml",     "--out",
                                        report_path,  "--order", "decl"};
  // The whole listing needs no filter: without one Catch2 runs exactly the
  // cases it lists, and a long filter costs it time per case.
  if (batch.count == batch.listing.size()) return arguments;
  const auto shard = catch2_shard_of(batch.listing.size(), batch.first, batch.count);
  if (shard && has_shards) {
    arguments.insert(arguments.end(), {"--shard-count", std::to_string(shard->count),
                                       "--shard-index", std::to_string(shard->index)});
    return arguments;
  }
  if (!has_shards && batch.listing.size() > kLargestSplitListing) {
    if (auto files = catch2_v2_file_spec(batch)) {
      arguments.insert(arguments.end(), {"--filenames-as-tags", std::move(*files)});
      return arguments;
    }
  }
  std::string spec;
  for (const auto& listed : batch.cases()) {
    if (!spec.empty()) spec += ',';
    spec += catch2_name_spec(listed.name);
  }
  arguments.push_back(std::move(spec));
  return arguments;
}

class Catch2Driver : public FrameworkDriver {
 public:
  bool recognises(std::string_view answer) const override {
    // The help text's first line names the framework and its version.
    const std::string_view banner = version_banner();
    for (std::size_t at = answer.find(banner); at != std::string_view::npos;
         at = answer.find(banner, at + 1)) {
      if (at == 0 || answer[at - 1] == '\n') return true;
    }
    return false;
  }

  std::vector<std::string> probe_arguments() const override { return {"--help"}; }

  bool shares_process(const ListedCase&, const ListedCase&) const override { return false; }

  DriverCommand batch_command(const Batch& batch, const std::string& report_path) const override {
    return {.arguments = batch_arguments(batch, report_path, has_shards()),
            .environment = {},
            .reports_to_file = true};
  }

  std::unique_ptr<ReporterReader> reporter() const override { return make_xml_case_reader(kShape); }

 private:
  virtual std::string_view version_banner() const = 0;
  /// Whether the major version selects by shard (v3 does, from 3.0.1).
  virtual bool has_shards() const = 0;
};

/// v2 lists as text only; `--verbosity high` adds each case's position
/// after a tab and an `@`, one case a line, unwrapped.
class Catch2V2Driver final : public Catch2Driver {
 public:
  std::string_view name() const override { return "Catch2 v2"; }

  DriverCommand listing_command(const std::string&) const override {
    return {.arguments = {"--list-test-names-only", "--verbosity", "high", "--order", "decl"},
            .environment = {},
            .reports_to_file = false};
  }

  std::expected<std::vector<ListedCase>, std::string> parse_listing(
      const ProgramAnswer& answer) const override {
    std::vector<ListedCase> cases;
    std::string_view text = answer.standard_output;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      const std::size_t position = line.rfind("\t@");
      if (position == std::string_view::npos) continue;
      std::string_view name = line.substr(0, position);
      // Names that begin with '#' are listed quoted.
      if (name.size() >= 2 && name.starts_with("\"#") && name.ends_with('"'))
        name = name.substr(1, name.size() - 2);
      const std::string_view where = line.substr(position + 2);
      const std::size_t colon = where.rfind(':');
      cases.push_back(
          {.name = std::string{reported_name(name)},
           .suite = {},
           .tags = {},
           .parameter = {},
           .file = std::string{where.substr(0, colon)},
           .line = colon == std::string_view::npos ? 0 : line_number(where.substr(colon + 1)),
           .runs = true});
    }
    return cases;
  }

  // v2 selects a part by names, and matches each case against each name:
  // about 90 ns a pair, so parts of 10,000 trivial cases took 45 times the
  // whole run. Up to this many cases, parts cost at most tens of
  // milliseconds, which parallel cases of any length repay; a longer
  // listing parts only between source files, selected by their tags.
  bool splits_listing(std::size_t) const override { return true; }

  bool may_part(const ListedCase& before, const ListedCase& after,
                std::size_t listed) const override {
    return listed <= kLargestSplitListing ||
           (before.file != after.file && catch2_file_tag(before.file) &&
            catch2_file_tag(after.file));
  }

 private:
  std::string_view version_banner() const override { return "Catch v2."; }
  bool has_shards() const override { return false; }
};

/// v3 lists through its reporters: `<TestCase>` elements whose children hold
/// the name, tags and position as text.
class Catch2V3Driver final : public Catch2Driver {
 public:
  std::string_view name() const override { return "Catch2 v3"; }

  DriverCommand listing_command(const std::string& report_path) const override {
    return {
        .arguments = {"--list-tests", "--reporter", "xml", "--out", report_path, "--order", "decl"},
        .environment = {},
        .reports_to_file = true};
  }

  std::expected<std::vector<ListedCase>, std::string> parse_listing(
      const ProgramAnswer& answer) const override {
    std::vector<ListedCase> cases;
    std::string text;
    bool complete = false;
    for_each_xml_event(answer.report, [&](const XmlEvent& element) {
      if (element.kind == XmlEvent::Kind::start) {
        if (element.name == "TestCase") cases.emplace_back();
        text.clear();
      } else if (element.kind == XmlEvent::Kind::text) {
        text += element.text;
      } else if (element.name == "MatchingTests") {
        complete = true;
      } else if (!cases.empty()) {
        auto& listed = cases.back();
        if (element.name == "Name") listed.name = reported_name(text);
        if (element.name == "Tags") listed.tags = text;
        if (element.name == "File") listed.file = text;
        if (element.name == "Line") listed.line = line_number(trimmed(text));
        text.clear();
      }
    });
    if (!complete) return std::unexpected("its Catch2 listing is not a complete XML document");
    return cases;
  }

  bool splits_listing(std::size_t) const override { return true; }

 private:
  std::string_view version_banner() const override { return "Catch2 v3."; }
  bool has_shards() const override { return true; }
};

}  // namespace

std::string catch2_name_spec(std::string_view name) {
  std::string spec = "\"";
  for (const char c : name) {
    if (c == '\\' || c == ',' || c == '"') spec += '\\';
    spec += c;
  }
  spec += '"';
  return spec;
}

std::optional<std::string> catch2_file_tag(std::string_view file) {
  // As Catch2 v2 makes it: `#`, then the name after the last slash up to
  // its last dot; it compares tags without case.
  if (const std::size_t slash = file.find_last_of("\\/"); slash != std::string_view::npos)
    file.remove_prefix(slash + 1);
  if (const std::size_t dot = file.find_last_of('.'); dot != std::string_view::npos)
    file = file.substr(0, dot);
  if (file.empty()) return std::nullopt;
  std::string tag = "#";
  for (const char c : file) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (c >= 'A' && c <= 'Z') {
      tag += static_cast<char>(c - 'A' + 'a');
    } else if (plain) {
      tag += c;
    } else {
      return std::nullopt;
    }
  }
  return tag;
}

std::optional<Catch2Shard> catch2_shard_of(std::size_t total, std::size_t first,
                                           std::size_t count) {
  if (count == 0 || first + count > total) return std::nullopt;
  // Shard i of k starts at i * size + min(i, leftover), where size is
  // total / k and the first `leftover` shards hold one case more.
  for (const std::size_t shards : {total / count, total / count + 1}) {
    if (shards == 0 || shards > total) continue;
    const std::size_t size = total / shards;
    const std::size_t leftover = total % shards;
    const auto start = [&](std::size_t i) { return i * size + std::min(i, leftover); };
    const std::size_t long_part = leftover * (size + 1);
    const std::size_t index =
        first < long_part ? first / (size + 1) : leftover + (first - long_part) / size;
    if (index < shards && start(index) == first && start(index + 1) - first == count)
      return Catch2Shard{shards, index};
  }
  return std::nullopt;
}

const FrameworkDriver& catch2_v2_driver() {
  static const Catch2V2Driver driver;
  return driver;
}

const FrameworkDriver& catch2_v3_driver() {
  static const Catch2V3Driver driver;
  return driver;
}

}  // namespace bridle
