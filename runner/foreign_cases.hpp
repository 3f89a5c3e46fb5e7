#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "bridle/harness/case_table.hpp"
#include "bridle/harness/drivers/framework_driver.hpp"
#include "bridle/harness/run/case_source.hpp"
#include "runner/whole_test_facts.hpp"

namespace bridle::runner {

/// A program of another framework, recognised and listed, or a CTest test
/// run whole as one case.
struct ForeignProgram {
  /// Absolute: each batch process runs in a directory of its own.
  std::string path;
  /// How names and reports call the program: its file name without suffix.
  std::string shown_name;
  /// Null for a test run whole.
  const FrameworkDriver* driver = nullptr;
  std::vector<ListedCase> cases;
  /// What a CTest test gives the program: arguments before the driver's,
  /// variables beneath the driver's, and the directory its processes start
  /// in (empty: each its own).
  std::vector<std::string> arguments = {};
  Variables environment = {};
  std::string working_directory = {};
  /// Beside each case, the name the run gives it (its CTest test's); a case
  /// with an empty one neither runs nor is reported. Empty: each case is
  /// named as its framework names it.
  std::vector<std::string> shown_names = {};
  /// Beside each case, a deadline of its own (its test's TIMEOUT); empty:
  /// none has one.
  std::vector<std::optional<std::chrono::milliseconds>> deadlines = {};
  /// The one case is this test, its command run whole.
  std::optional<WholeTest> whole = std::nullopt;

  std::optional<std::chrono::milliseconds> deadline_of(std::size_t position) const {
    return deadlines.empty() ? std::nullopt : deadlines[position];
  }
};

/// Where a case of the run stands: its program and its place in the listing.
struct CaseRef {
  std::size_t program = 0;
  std::size_t position = 0;
};

/// The listed cases of the programs as Bridle's engine takes them: a
/// descriptor per listed case, named as the program's shown names say, else
/// as its framework names it (after the program's name and `::` when the
/// run has several programs, so that a filter can pick a program), ignored where the framework does
/// not run it unless asked (GoogleTest's `DISABLED_`), at the position the listing gives.
/// They are a source of cases like any other; where they run (in their
/// programs' processes, in batches) is the batch executor's to say.
class ForeignCases final : public CaseSource {
 public:
  explicit ForeignCases(std::vector<ForeignProgram> programs);
  ForeignCases(const ForeignCases&) = delete;
  ForeignCases& operator=(const ForeignCases&) = delete;

  CaseTable table() const { return CaseTable(descriptors_); }
  CaseTable cases() const override { return table(); }
  const std::vector<ForeignProgram>& programs() const { return programs_; }

  /// The case a descriptor of the table stands for, or a copy selection
  /// made of one (found by its name).
  std::optional<CaseRef> locate(const CaseDescriptor& descriptor) const;
  const ListedCase& listed(CaseRef ref) const { return programs_[ref.program].cases[ref.position]; }

 private:
  std::vector<ForeignProgram> programs_;
  /// The texts descriptors view; a deque keeps them in place.
  std::deque<std::string> texts_;
  std::vector<CaseDescriptor> descriptors_;
  std::vector<CaseRef> refs_;
  std::unordered_map<std::string_view, std::size_t> first_by_name_;
};

}  // namespace bridle::runner
