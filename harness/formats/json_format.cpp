#include "bridle/harness/formats/json_format.hpp"

#include "bridle/harness/formats/bench_text.hpp"
#include "bridle/harness/formats/json_text.hpp"
#include "bridle/harness/formats/report_output.hpp"
#include "bridle/harness/text/utf8.hpp"

namespace bridle {
namespace {

// For raw fields, where the digits must stay unquoted to be JSON numbers.
std::string number(std::size_t value) { return std::to_string(value); }

}  // namespace

JsonFormat::JsonFormat(ReportOutput& output, bool show_output)
    : output_(output), show_output_(show_output) {}

Status JsonFormat::on_discovery_start() {
  return output_.write(JsonLine().text("type", "suite").text("event", "discovery").finish());
}

Status JsonFormat::on_case_discovered(const CaseDescriptor& descriptor,
                                      std::string_view kind_text) {
  // The fields are the same for each case: one without an ignore reason still gets ignore_message,
  // as an empty string.
  return output_.write(JsonLine()
                           .text("type", kind_text)
                           .text("event", "discovered")
                           .text("name", descriptor.name)
                           .raw("ignore", descriptor.ignore ? "true" : "false")
                           .text("ignore_message", descriptor.ignore_reason.value_or(""))
                           .text("source_path", descriptor.source_path)
                           .raw("start_line", number(descriptor.start_line))
                           .raw("start_col", number(descriptor.start_column))
                           .raw("end_line", number(descriptor.end_line))
                           .raw("end_col", number(descriptor.end_column))
                           .finish());
}

Status JsonFormat::on_discovery_finish(const DiscoveryCounts& counts) {
  // The total is tests plus benchmarks; ignored is reported beside it and not added.
  return output_.write(JsonLine()
                           .text("type", "suite")
                           .text("event", "completed")
                           .raw("tests", number(counts.tests))
                           .raw("benchmarks", number(counts.benchmarks))
                           .raw("total", number(counts.tests + counts.benchmarks))
                           .raw("ignored", number(counts.ignored))
                           .finish());
}

Status JsonFormat::on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) {
  JsonLine line;
  line.text("type", "suite").text("event", "started").raw("test_count", number(case_count));
  // Present only for a shuffled run, so a reader must treat the field as optional.
  if (shuffle_seed) line.raw("shuffle_seed", std::to_string(*shuffle_seed));
  return output_.write(line.finish());
}

Status JsonFormat::on_case_start(const CaseDescriptor& descriptor) {
  return output_.write(JsonLine()
                           .text("type", "test")
                           .text("event", "started")
                           .text("name", descriptor.name)
                           .finish());
}

Status JsonFormat::on_timeout(const CaseDescriptor& descriptor) {
  return output_.write(JsonLine()
                           .text("type", "test")
                           .text("event", "timeout")
                           .text("name", descriptor.name)
                           .finish());
}

Status JsonFormat::on_result(const CompletedCase& completed, const RunState&) {
  const CaseResult& result = completed.result;
  if (result.kind == ResultKind::measured) {
    const Measurement& measured = *completed.measurement;
    JsonLine line;
    line.text("type", "bench")
        .text("event", "measured")
        .text("name", completed.descriptor->name)
        .raw("median", nanoseconds_number_text(measured.median_ns))
        .raw("deviation", nanoseconds_number_text(measured.deviation_ns))
        .raw("iterations", std::to_string(measured.iterations));
    if (completed.exec_time) line.raw("exec_time", seconds_number_text(*completed.exec_time));
    if (!completed.captured.empty() && show_output_) {
      line.text("stdout", decode_utf8_lossy(completed.captured));
    }
    return output_.write(line.finish());
  }
  JsonLine line;
  line.text("type", "test").text("name", completed.descriptor->name);
  line.text("event", result.kind == ResultKind::ok        ? "ok"
                     : result.kind == ResultKind::ignored ? "ignored"
                                                          : "failed");
  if (completed.exec_time) line.raw("exec_time", seconds_number_text(*completed.exec_time));
  if (!completed.captured.empty() && (result.kind != ResultKind::ok || show_output_)) {
    line.text("stdout", decode_utf8_lossy(completed.captured));
  }
  if (result.kind == ResultKind::failed_with_message) line.text("message", result.message);
  if (result.kind == ResultKind::time_limit_exceeded) line.text("reason", "time limit exceeded");
  if (result.kind == ResultKind::ignored && !result.message.empty()) {
    line.text("message", result.message);
  } else if (result.kind == ResultKind::ignored && completed.descriptor->ignore_reason) {
    line.text("message", *completed.descriptor->ignore_reason);
  }
  if (completed.tries > 1) {
    line.raw("flaky", completed.flaky ? "true" : "false").raw("tries", number(completed.tries));
  }
  return output_.write(line.finish());
}

// The value tells whether the run passed, and a failed write comes back as the error. So false
// means that cases failed, not that the report could not be written.
std::expected<bool, platform::PlatformError> JsonFormat::on_run_finish(const RunState& state) {
  JsonLine line;
  line.text("type", "suite")
      .text("event", state.failed == 0 ? "ok" : "failed")
      .raw("passed", number(state.passed))
      .raw("failed", number(state.failed))
      .raw("ignored", number(state.ignored))
      .raw("measured", number(state.measured))
      .raw("filtered_out", number(state.filtered_out));
  // The field depends on whether retries were allowed, not on whether a case was flaky, so it can
  // be 0.
  if (state.most_tries > 1) line.raw("flaky", number(state.flaky));
  if (state.run_time) line.raw("exec_time", seconds_number_text(*state.run_time));
  if (auto done = output_.write(line.finish()); !done) return std::unexpected(done.error());
  return state.failed == 0;
}

}  // namespace bridle
