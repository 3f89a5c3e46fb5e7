#pragma once

#include <string>

namespace bridle {

// What a front end's case body throws when the case's own framework has
// already judged it: the harness reports the verdict as it stands, without
// an abort report of its own.

/// The case skipped itself while running: an ignored case, with its reason.
struct CaseSkipped {
  std::string reason;
};

/// The case failed, and its output already says how (each failure where it
/// happened, in the framework's words).
struct ReportedFailure {
  std::string summary;
};

}  // namespace bridle
