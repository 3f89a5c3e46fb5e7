#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridle/harness/adoption/gtest_document.hpp"
#include "bridle/harness/adoption/gtest_record.hpp"
#include "bridle/harness/execution/run_state.hpp"

namespace bridle::adoption {

/// The parts a test's entry in the documents gives: what GoogleTest
/// recorded and, where the case failed and GoogleTest recorded no failure
/// (it crashed, exited, hung, or failed by Bridle's own judgement),
/// Bridle's text of what happened, at the test's own place: the result's
/// message, or for a case past its deadline the line Bridle's supervisor
/// added to its output.
std::vector<RecordedPart> document_parts(const std::optional<RecordedTest>& record,
                                         const CaseResult& result, std::string_view captured,
                                         const std::string& file, int line);

/// A failed try of a test that ran again, for the documents: its first
/// failure as its message, its every failure as its text.
DocumentRetry document_retry(const FailedTry& failed, bool flaky, const std::string& file,
                             int line);

}  // namespace bridle::adoption
