#include "bridle/harness/run/listing.hpp"

#include <algorithm>

#include "bridle/harness/formats/report_output.hpp"
#include "bridle/harness/run/selection.hpp"
#include "bridle/platform/file.hpp"
#include "bridle/platform/terminal.hpp"

namespace bridle {
namespace {

// One line per case: kind, ignored flag, exclusive flag, group and name, the
// name last so that it may hold spaces; no count. A group's tabs and line
// ends would break its line: they are spaces there. Every shard's cases: a
// test per case is made once, for all shards.
Status list_for_discovery(Settings settings, CaseTable table) {
  settings.partition.reset();
  std::string lines;
  for (const CaseDescriptor& descriptor : select_cases(settings, table)) {
    std::string group(descriptor.group);
    std::ranges::replace_if(
        group, [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    lines += std::string(kind_text(descriptor.kind)) + "\t" + (descriptor.ignore ? "1" : "0") +
             "\t" + (descriptor.exclusive ? "1" : "0") + "\t" + group + "\t" +
             std::string(descriptor.name) + "\n";
  }
  return platform::write_all(platform::StdStream::output, lines);
}

}  // namespace

Status list_cases(const Settings& settings, CaseTable table) {
  if (settings.discovery_listing) return list_for_discovery(settings, table);
  ReportOutput output;
  auto format = make_report_format(settings, output, ReportUse::listing);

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
    ++(descriptor.benchmark ? counts.benchmarks : counts.tests);
    if (descriptor.ignore) ++counts.ignored;
    if (auto done = format->on_case_discovered(descriptor, kind_text); !done) return done;
    if (log_file) {
      auto line = std::string(kind_text) + " " + std::string(descriptor.name) + "\n";
      if (auto done = log_file->write(line); !done) return done;
    }
  }
  return format->on_discovery_finish(counts);
}

}  // namespace bridle
