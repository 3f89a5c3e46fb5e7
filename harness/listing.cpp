/*
 * Prints the selected cases without running them. `list_cases` drives one format through discovery
 * start, a call for each case and discovery finish, counting as it goes. The first error from the
 * format or the log file ends the listing and is returned.
 */
#include "harness/listing.hpp"

#include "harness/formats/json_format.hpp"
#include "harness/formats/pretty_format.hpp"
#include "harness/formats/report_output.hpp"
#include "harness/formats/terse_format.hpp"
#include "harness/selection.hpp"

namespace harness {
namespace {

std::unique_ptr<ReportFormat> listing_format(const Settings& settings, ReportOutput& output) {
  switch (settings.format) {
    case FormatKind::terse:
      return std::make_unique<TerseFormat>(output);
    case FormatKind::json:
      return std::make_unique<JsonFormat>(output);
    case FormatKind::pretty:
    case FormatKind::junit:
      break;
  }
  // JUnit has no listing form of its own here and shares the pretty one.
  return std::make_unique<PrettyFormat>(output, false, std::nullopt);
}

}  // namespace

Status list_cases(const Settings& settings, CaseTable table) {
  ReportOutput output;
  auto format = listing_format(settings, output);

  // Opened before the format writes anything, so a log file that cannot be created fails the call
  // with no partial listing.
  std::optional<platform::OutputFile> log_file;
  if (settings.logfile) {
    auto file = platform::OutputFile::create(*settings.logfile);
    if (!file) return std::unexpected(file.error());
    log_file = std::move(*file);
  }

  if (auto done = format->on_discovery_start(); !done) return done;
  DiscoveryCounts counts;
  for (const CaseDescriptor& descriptor : select_cases(settings, table)) {
    std::string_view kind_text = descriptor.benchmark ? "benchmark" : "test";
    // The conditional yields the counter itself, so one increment serves both. An ignored case is
    // counted under its kind and again in `ignored`.
    ++(descriptor.benchmark ? counts.benchmarks : counts.tests);
    if (descriptor.ignore) ++counts.ignored;
    if (auto done = format->on_case_discovered(descriptor, kind_text); !done) return done;
    // The log line has the form "test name" or "benchmark name", whatever the chosen format.
    if (log_file) {
      auto line = std::string(kind_text) + " " + std::string(descriptor.name) + "\n";
      if (auto done = log_file->write(line); !done) return done;
    }
  }
  return format->on_discovery_finish(counts);
}

}  // namespace harness
