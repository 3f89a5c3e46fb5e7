#pragma once

#include "bridle/harness/case_table.hpp"
#include "bridle/harness/run/process_sharing.hpp"

namespace bridle {

/// Where a run's cases come from, as the engine sees them: the registry
/// (BRIDLE_CASE), a table written in the source, an adopted GoogleTest
/// suite, the cases of other programs (`bridle run`). A case is its
/// descriptor (case.hpp): its name and place, how it runs (its run
/// operation, its body or its row), and what it shares with the cases that
/// run beside it (a `group` never overlaps, an `exclusive` case runs with
/// nothing else). The source says besides whether each may share its
/// process. The engine asks once the settings are complete, and the source
/// lives as long as the run.
class CaseSource {
 public:
  virtual ~CaseSource() = default;

  /// The cases, in the order the program lists them.
  virtual CaseTable cases() const = 0;

  /// How the cases share a worker process.
  virtual ProcessSharing sharing() const { return ProcessSharing::side_by_side; }

  /// Where the sharing lets some of a serial runner's cases share their
  /// process, whether this one may: those that may not run alone.
  virtual bool may_share_process(const CaseDescriptor& /*descriptor*/) const { return true; }

  /// Whether the cases run in this process, unsupervised, whatever the run
  /// would do otherwise: where a worker, this program started again, would
  /// repeat what the program did before its run (a GoogleTest main that
  /// started threads).
  virtual bool keeps_cases_in_this_process() const { return false; }
};

/// The cases of a fixed table, the registry's or one written in the
/// source: Bridle's own, each on a thread of its own, side by side.
class TableSource final : public CaseSource {
 public:
  explicit TableSource(CaseTable table) : table_(table) {}

  CaseTable cases() const override { return table_; }

 private:
  CaseTable table_;
};

/// Whether a worker runs a serial runner's cases one after another on its
/// own thread, as a serial runner runs them.
constexpr bool written_for_a_serial_runner(ProcessSharing sharing) {
  return sharing != ProcessSharing::side_by_side;
}

/// Whether some of a serial runner's cases may run beside each other.
constexpr bool some_may_share_a_process(ProcessSharing sharing) {
  return sharing == ProcessSharing::serial_all_may_share ||
         sharing == ProcessSharing::serial_some_may_share;
}

/// Whether a worker runs the case on its own thread with nothing beside
/// it: every case of a serial runner but those its source lets share.
inline bool runs_alone(const CaseSource& source, ProcessSharing sharing,
                       const CaseDescriptor& descriptor) {
  return written_for_a_serial_runner(sharing) &&
         !(some_may_share_a_process(sharing) && source.may_share_process(descriptor));
}

}  // namespace bridle
