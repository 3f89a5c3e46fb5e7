#include "bridle/harness/formats/tee_format.hpp"

namespace bridle {

template <class Event>
Status TeeFormat::tell_both(Event event) {
  // An error here returns before the second format hears of this event.
  if (auto done = event(*main_); !done) return done;
  if (second_failure_) return {};
  if (auto done = event(*second_); !done) second_failure_ = done.error();
  return {};
}

TeeFormat::TeeFormat(std::unique_ptr<ReportFormat> main, std::unique_ptr<ReportFormat> second,
                     bool main_untimed)
    : main_(std::move(main)), second_(std::move(second)), main_untimed_(main_untimed) {}

template <class Event>
Status TeeFormat::tell_both_case(const CompletedCase& completed, Event event) {
  if (main_untimed_ && completed.exec_time) {
    CompletedCase untimed = completed;
    untimed.exec_time.reset();
    if (auto done = event(*main_, untimed); !done) return done;
  } else if (auto done = event(*main_, completed); !done) {
    return done;
  }
  if (second_failure_) return {};
  if (auto done = event(*second_, completed); !done) second_failure_ = done.error();
  return {};
}

Status TeeFormat::on_discovery_start() {
  return tell_both([](ReportFormat& f) { return f.on_discovery_start(); });
}

Status TeeFormat::on_case_discovered(const CaseDescriptor& descriptor, std::string_view kind_text) {
  return tell_both([&](ReportFormat& f) { return f.on_case_discovered(descriptor, kind_text); });
}

Status TeeFormat::on_discovery_finish(const DiscoveryCounts& counts) {
  return tell_both([&](ReportFormat& f) { return f.on_discovery_finish(counts); });
}

Status TeeFormat::on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) {
  return tell_both([&](ReportFormat& f) { return f.on_run_start(case_count, shuffle_seed); });
}

Status TeeFormat::on_case_start(const CaseDescriptor& descriptor) {
  return tell_both([&](ReportFormat& f) { return f.on_case_start(descriptor); });
}

Status TeeFormat::on_timeout(const CaseDescriptor& descriptor) {
  return tell_both([&](ReportFormat& f) { return f.on_timeout(descriptor); });
}

Status TeeFormat::on_result(const CompletedCase& completed, const RunState& state) {
  return tell_both_case(completed, [&](ReportFormat& f, const CompletedCase& told) {
    return f.on_result(told, state);
  });
}

Status TeeFormat::on_retry(const CompletedCase& failed_try, const RunState& state) {
  return tell_both_case(failed_try, [&](ReportFormat& f, const CompletedCase& told) {
    return f.on_retry(told, state);
  });
}

Status TeeFormat::on_retry_start(const CaseDescriptor& descriptor) {
  return tell_both([&](ReportFormat& f) { return f.on_retry_start(descriptor); });
}

std::expected<bool, platform::PlatformError> TeeFormat::on_run_finish(const RunState& state) {
  // `!succeeded` tests for an output error, not for the bool inside: a run with failed cases still
  // reaches the second format, which can then finish its report.
  auto succeeded = main_->on_run_finish(state);
  if (!succeeded) return succeeded;
  if (second_failure_) return succeeded;
  if (auto second = second_->on_run_finish(state); !second) second_failure_ = second.error();
  return succeeded;
}

}  // namespace bridle
