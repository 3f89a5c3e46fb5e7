#include "bridle/harness/formats/junit_format.hpp"

#include <cmath>

#include "bridle/harness/formats/report_output.hpp"
#include "bridle/harness/formats/xml_text.hpp"

namespace bridle {
namespace {

// The class name of a unit case that lives at the outermost level.
constexpr std::string_view kOutermostModule = "root";

// The result is a view into the caller's text, so it must not outlive that text.
std::string_view trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

/// How the document writes a case: as its kind names it, or as the front
/// end does.
struct Writing {
  bool show_output = false;
  bool detailed = false;
  const JunitNaming* naming = nullptr;
};

std::string testcase_start(const CompletedCase& completed, bool closed, const Writing& writing) {
  auto names = writing.naming ? (*writing.naming)(*completed.descriptor)
                              : junit_names(*completed.descriptor);
  std::string position;
  if (!names.file.empty()) position += " file=\"" + xml_attribute(names.file) + "\"";
  if (names.line > 0) position += " line=\"" + std::to_string(names.line) + "\"";
  // A benchmark's time is that of one iteration, the median of its samples.
  std::string time = completed.measurement
                         ? seconds_number_text(Duration::from_chrono(std::chrono::nanoseconds(
                               std::llround(completed.measurement->median_ns))))
                         : seconds_number_text(completed.exec_time.value_or(Duration{}));
  return "<testcase classname=\"" + xml_attribute(names.class_name) + "\" name=\"" +
         xml_attribute(names.test_name) + "\" time=\"" + xml_attribute(time) + "\"" + position +
         (closed ? ">" : "");
}

std::string system_out(const std::string& captured) {
  return "<system-out>" + cdata_wrap(captured) + "</system-out>";
}

/// A failed try of a case that ran again, as CI servers read them:
/// `flakyFailure` when the case passed in the end, else `rerunFailure`.
std::string failed_try_element(std::string_view element, const FailedTry& failed) {
  std::string entry = "<" + std::string(element);
  if (failed.result.kind == ResultKind::failed_with_message) {
    entry += " message=\"" + xml_attribute(failed.result.message) + "\"";
  }
  entry += failed.result.kind == ResultKind::time_limit_exceeded ? " type=\"timeout\""
                                                                 : " type=\"assert\"";
  // A try that printed nothing becomes a self-closing element.
  if (failed.captured.empty()) return entry + "/>";
  return entry + ">" + system_out(failed.captured) + "</" + std::string(element) + ">";
}

// The element name depends on the case's final result, so one case never mixes the two names.
// Without failed tries the result is empty and adds nothing to the entry.
std::string failed_tries_elements(const CompletedCase& completed) {
  const std::string_view element = completed.result.is_failure() ? "rerunFailure" : "flakyFailure";
  std::string elements;
  for (const FailedTry& failed : completed.failed_tries) {
    elements += failed_try_element(element, failed);
  }
  return elements;
}

/// The failure element of a failed case; with `detailed`, a failure that
/// has no message of its own gets its first line as one.
std::string failure_element(const CompletedCase& completed, const Writing& writing) {
  const CaseResult& result = completed.result;
  std::string_view type = result.kind == ResultKind::time_limit_exceeded ? "timeout" : "assert";
  std::string message;
  if (writing.naming) {
    message = result.message.substr(0, result.message.find('\n'));
  } else if (result.kind == ResultKind::failed_with_message) {
    message = result.message;
  } else if (writing.detailed) {
    message = failure_first_line(completed.captured, result.message);
  }
  if (message.empty()) return "<failure type=\"" + std::string(type) + "\"/>";
  return "<failure message=\"" + xml_attribute(message) + "\" type=\"" + std::string(type) + "\"/>";
}

std::string testcase_entry(const CompletedCase& completed, const Writing& writing) {
  const bool show_output = writing.show_output;
  const CaseResult& result = completed.result;
  switch (result.kind) {
    case ResultKind::ok:
    case ResultKind::measured:
      if (!completed.failed_tries.empty()) {
        std::string entry =
            testcase_start(completed, true, writing) + failed_tries_elements(completed);
        if (show_output && !completed.captured.empty()) entry += system_out(completed.captured);
        return entry + "</testcase>";
      }
      if (show_output && !completed.captured.empty()) {
        return testcase_start(completed, false, writing) + ">" + system_out(completed.captured) +
               "</testcase>";
      }
      return testcase_start(completed, false, writing) + "/>";
    case ResultKind::failed:
    case ResultKind::failed_with_message: {
      std::string entry =
          testcase_start(completed, true, writing) + failure_element(completed, writing);
      entry += failed_tries_elements(completed);
      if (!completed.captured.empty()) entry += system_out(completed.captured);
      return entry + "</testcase>";
    }
    case ResultKind::time_limit_exceeded:
      return testcase_start(completed, true, writing) + failure_element(completed, writing) +
             failed_tries_elements(completed) + "</testcase>";
    case ResultKind::ignored:
      // A front end's document has every case its framework lists, a
      // skipped one as skipped; Bridle's own leaves ignored cases out.
      if (writing.naming) {
        const std::string reason = result.message.substr(0, result.message.find('\n'));
        return testcase_start(completed, true, writing) +
               (reason.empty() ? "<skipped/>"
                               : "<skipped message=\"" + xml_attribute(reason) + "\"/>") +
               "</testcase>";
      }
      break;
  }
  return {};
}

}  // namespace

// An explicit class name wins over the kind: class "Math" with name "Math.adds" gives "Math" and
// "adds".
JunitNames junit_names(const CaseDescriptor& descriptor) {
  std::string name(descriptor.name);
  const std::string_view class_name = descriptor.class_name;
  // The size test keeps the test name from being empty and the index below in range: "Math." has 5
  // characters, not more than 4 + 1, so it falls through to the kind.
  if (!class_name.empty() && name.size() > class_name.size() + 1 && name.starts_with(class_name) &&
      name[class_name.size()] == '.') {
    return {std::string(class_name), name.substr(class_name.size() + 1)};
  }
  switch (descriptor.kind) {
    case CaseKind::integration:
      return {"integration", name};
    case CaseKind::unknown:
      return {"unknown", name};
    case CaseKind::unit: {
      // Splits at the last separator, so "a::b::c" gives class "a::b" and test "c".
      auto last = name.rfind("::");
      if (last == std::string::npos) return {std::string(kOutermostModule), name};
      return {name.substr(0, last), name.substr(last + 2)};
    }
    case CaseKind::doc: {
      auto dash = name.find(" - ");
      // A doc name without exactly one " - " keeps its whole name as the test name.
      if (dash == std::string::npos || name.find(" - ", dash + 3) != std::string::npos) {
        return {"doc", name};
      }
      // Skips the three characters of " - ": "lib.h - add" gives "lib.h" and "add", while "a - b -
      // c" has already been returned whole under "doc".
      return {std::string(trim(std::string_view(name).substr(0, dash))),
              std::string(trim(std::string_view(name).substr(dash + 3)))};
    }
  }
  return {"unknown", name};
}

std::string failure_first_line(std::string_view captured, std::string_view message) {
  constexpr std::string_view kAbortLine = ") panicked at ";
  if (auto at = captured.rfind(kAbortLine); at != std::string_view::npos) {
    if (auto end = captured.find('\n', at); end != std::string_view::npos) {
      std::string_view text = captured.substr(end + 1);
      text = text.substr(0, text.find('\n'));
      if (!text.empty()) return std::string(text);
    }
  }
  return std::string(message.substr(0, message.find('\n')));
}

JunitFormat::JunitFormat(ReportOutput& output, bool show_output, bool detailed, JunitNaming naming)
    : output_(output), show_output_(show_output), detailed_(detailed), naming_(std::move(naming)) {}

Status JunitFormat::on_run_start(std::size_t, std::optional<std::uint64_t>) {
  return output_.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

// Keeps a copy and writes nothing, so memory grows with the number of cases and their captured
// output until the run ends.
Status JunitFormat::on_result(const CompletedCase& completed, const RunState&) {
  results_.push_back(completed);
  return {};
}

std::expected<bool, platform::PlatformError> JunitFormat::on_run_finish(const RunState& state) {
  std::string document =
      "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"" +
      std::to_string(state.failed) + "\" tests=\"" + std::to_string(state.total) + "\" skipped=\"" +
      std::to_string(state.ignored) + "\" >";
  for (const auto& completed : results_) {
    document += testcase_entry(completed, {show_output_, detailed_, naming_ ? &naming_ : nullptr});
  }
  document += "<system-out/><system-err/></testsuite></testsuites>\n";
  results_.clear();
  if (auto done = output_.write(document); !done) return std::unexpected(done.error());
  return state.failed == 0;
}

}  // namespace bridle
