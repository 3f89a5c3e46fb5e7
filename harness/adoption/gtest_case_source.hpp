#pragma once

#include "bridle/harness/adoption/gtest_cases.hpp"
#include "bridle/harness/run/case_source.hpp"

namespace bridle::adoption {

/// An adopted suite's tests as the engine runs them: written for
/// GoogleTest's serial runner, each case one after another on a worker's
/// thread, but for the suites its user lets share a process (every suite,
/// or those named), whose cases run side by side. A test with a value
/// parameter never shares its process: GetParam() reads one static of the
/// parameter's type, which making each fixture sets. Which suites share is
/// settled once the settings are complete, before the engine asks, as is
/// whether the cases stay in this process.
class AdoptedSource final : public CaseSource {
 public:
  explicit AdoptedSource(const AdoptedTable& table) : table_(table) {}

  CaseTable cases() const override;
  ProcessSharing sharing() const override;
  bool may_share_process(const CaseDescriptor& descriptor) const override;
  bool keeps_cases_in_this_process() const override { return in_this_process_; }

  /// The program's main must run once: the cases run in this process.
  void keep_cases_in_this_process() { in_this_process_ = true; }

 private:
  const AdoptedTable& table_;
  bool in_this_process_ = false;
};

}  // namespace bridle::adoption
