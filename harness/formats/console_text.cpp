#include "bridle/harness/formats/console_text.hpp"

#include <algorithm>

#include "bridle/harness/text/utf8.hpp"

namespace bridle {
namespace {

// Only a count of exactly 1 takes the singular, so an empty run reads "0 tests".
std::string counted(std::size_t count, std::string_view singular, std::string_view plural) {
  return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

}  // namespace

std::string case_name_prefix(const CaseDescriptor& descriptor) {
  std::string_view mode;
  if (!descriptor.ignore && descriptor.should_panic.mode != ShouldPanic::Mode::no) {
    mode = "should panic";
  } else if (descriptor.compile_fail) {
    mode = "compile fail";
  } else if (descriptor.no_run) {
    mode = "compile";
  }
  // One allocation: a line is written for every case.
  std::string prefix;
  prefix.reserve(5 + descriptor.name.size() + 3 + mode.size() + 5);
  prefix.append("test ").append(descriptor.name);
  if (!mode.empty()) prefix.append(" - ").append(mode);
  return prefix.append(" ... ");
}

std::string run_start_line(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) {
  std::string line = "\nrunning " + counted(case_count, "test", "tests");
  if (shuffle_seed) line += " (shuffle seed: " + std::to_string(*shuffle_seed) + ")";
  return line + "\n";
}

std::string long_running_line(const CaseDescriptor& descriptor) {
  return "test " + std::string(descriptor.name) + " has been running for over 60 seconds\n";
}

Status write_results_section(ReportOutput& output, const std::vector<CaseOutput>& cases,
                             std::string_view title) {
  // Used twice, once above the outputs and once above the list of names.
  const std::string heading = "\n" + std::string(title) + ":\n";
  if (auto done = output.write(heading); !done) return done;

  std::vector<std::string_view> names;
  std::string outputs;
  for (const auto& entry : cases) {
    names.push_back(entry.descriptor.name);
    if (entry.output.empty()) continue;
    outputs += "---- " + std::string(entry.descriptor.name) + " stdout ----\n";
    // A case can print any bytes, so its output goes through the lossy UTF-8 conversion before it
    // joins the report.
    append_utf8_lossy(outputs, entry.output);
    outputs += "\n";
  }
  if (!outputs.empty()) {
    if (auto done = output.write("\n" + outputs); !done) return done;
  }
  // Only the names are sorted; the outputs above keep the order of `cases`.
  std::ranges::stable_sort(names);
  std::string listing = heading;
  for (auto name : names) listing += "    " + std::string(name) + "\n";
  return output.write(listing);
}

namespace {

std::string try_of(std::uint64_t try_number, const RunState& state) {
  return "try " + std::to_string(try_number) + " of " + std::to_string(state.most_tries);
}

}  // namespace

// With most_tries 3, a pass on the second try gives " (flaky: passed on try 2 of 3)", and a case
// that failed all three gives " (try 3 of 3)".
std::string tries_mark(const CompletedCase& completed, const RunState& state) {
  if (completed.tries <= 1) return {};
  if (completed.flaky) return " (flaky: passed on " + try_of(completed.tries, state) + ")";
  return " (" + try_of(completed.tries, state) + ")";
}

Status write_flaky_section(ReportOutput& output, const RunState& state) {
  if (state.flaky_cases.empty()) return {};
  std::vector<CaseOutput> cases;
  for (const FlakyCase& flaky : state.flaky_cases) {
    std::string said;
    std::uint64_t number = 0;
    for (const FailedTry& failed : flaky.failed_tries) {
      said += try_of(++number, state) + " failed:\n" + failed.captured;
      // As a failure's note: on a line of its own, ended by the section.
      if (failed.result.kind == ResultKind::failed_with_message) {
        said += "note: " + failed.result.message + "\n";
      }
    }
    if (flaky.failed_tries.back().result.kind == ResultKind::failed_with_message) said.pop_back();
    cases.push_back({flaky.descriptor, std::move(said)});
  }
  return write_results_section(output, cases, "flaky");
}

std::string retry_word(const CompletedCase& failed_try, const RunState& state) {
  return "failed, runs again (" + try_of(failed_try.tries, state) + ")";
}

Status write_summary(ReportOutput& output, const RunState& state) {
  if (auto done = output.write("\ntest result: "); !done) return done;
  // Time limit failures count here too, since account adds them to failed. A run without cases is
  // ok.
  bool ok = state.failed == 0;
  auto word = ok ? output.write_coloured("ok", platform::Colour::green)
                 : output.write_coloured("FAILED", platform::Colour::red);
  if (!word) return word;
  // The flaky count appears only when retries are allowed, so other runs keep the shorter line. A
  // missing run time is shown as a zero duration.
  std::string counts = ". " + std::to_string(state.passed) + " passed; " +
                       std::to_string(state.failed) + " failed; " + std::to_string(state.ignored) +
                       " ignored; " + std::to_string(state.measured) + " measured; " +
                       std::to_string(state.filtered_out) + " filtered out; " +
                       (state.most_tries > 1 ? std::to_string(state.flaky) + " flaky; " : "") +
                       "finished in " + run_time_text(state.run_time.value_or(Duration{})) + "\n\n";
  return output.write(counts);
}

std::string discovered_line(const CaseDescriptor& descriptor, std::string_view kind_text) {
  return std::string(descriptor.name) + ": " + std::string(kind_text) + "\n";
}

std::string discovery_counts_text(const DiscoveryCounts& counts) {
  std::string text;
  // With nothing listed there is nothing to set the counts apart from.
  if (counts.tests != 0 || counts.benchmarks != 0) text += "\n";
  return text + counted(counts.tests, "test", "tests") + ", " +
         counted(counts.benchmarks, "benchmark", "benchmarks") + "\n";
}

}  // namespace bridle
