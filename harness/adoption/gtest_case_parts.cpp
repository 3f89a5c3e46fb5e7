#include "bridle/harness/adoption/gtest_case_parts.hpp"

#include <algorithm>

namespace bridle::adoption {
namespace {

std::string_view last_line(std::string_view text) {
  while (text.ends_with('\n')) text.remove_suffix(1);
  const std::size_t end = text.rfind('\n');
  return end == std::string_view::npos ? text : text.substr(end + 1);
}

/// What Bridle says of a case that failed without a failure GoogleTest
/// recorded.
std::string bridle_text(const CaseResult& result, std::string_view captured) {
  if (!result.message.empty()) return result.message;
  if (result.kind == ResultKind::time_limit_exceeded) {
    if (const std::string_view said = last_line(captured); !said.empty()) return std::string(said);
    return "the test ran past its time limit";
  }
  return "the test failed";
}

bool has_failure(const std::vector<RecordedPart>& parts) {
  return std::ranges::any_of(
      parts, [](const RecordedPart& part) { return part.kind == RecordedPart::Kind::failure; });
}

}  // namespace

std::vector<RecordedPart> document_parts(const std::optional<RecordedTest>& record,
                                         const CaseResult& result, std::string_view captured,
                                         const std::string& file, int line) {
  std::vector<RecordedPart> parts;
  if (record) parts = record->parts;
  if (result.is_failure() && !has_failure(parts)) {
    parts.push_back({RecordedPart::Kind::failure, file, line, bridle_text(result, captured)});
  }
  return parts;
}

DocumentRetry document_retry(const FailedTry& failed, bool flaky, const std::string& file,
                             int line) {
  DocumentRetry retry;
  retry.flaky = flaky;
  retry.output = failed.captured;
  for (const RecordedPart& part : document_parts(decode_record(failed.result.details),
                                                 failed.result, failed.captured, file, line)) {
    if (part.kind != RecordedPart::Kind::failure) continue;
    const std::string location = googletest_location(part);
    if (retry.message.empty()) {
      retry.message =
          location + "\n" + part.message.substr(0, part.message.find("\nStack trace:\n"));
    }
    retry.text += location + "\n" + part.message + "\n";
  }
  return retry;
}

}  // namespace bridle::adoption
