#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bridle/harness/case_table.hpp"
#include "runner/failure_record.hpp"
#include "runner/foreign_cases.hpp"

namespace bridle::runner {

/// The cases a run hands to the harness: all of them, or only those that
/// failed last time, the others counted as filtered out.
class RerunSelection {
 public:
  explicit RerunSelection(CaseTable all) : all_(all) {}
  RerunSelection(CaseTable all, std::vector<const CaseDescriptor*> chosen)
      : all_(all), chosen_(std::move(chosen)) {}

  /// It views what the selection holds: it lasts as long as the selection.
  CaseTable table() const { return chosen_ ? CaseTable(std::span(*chosen_)) : all_; }
  std::size_t filtered_out() const { return chosen_ ? all_.size() - chosen_->size() : 0; }

 private:
  CaseTable all_;
  std::optional<std::vector<const CaseDescriptor*>> chosen_;
};

/// The failed cases of the last run of the same programs (or the same CTest
/// tree), as their record keeps them, and the record of this run's.
class FailedCases {
 public:
  /// The record of the place, read now.
  explicit FailedCases(const RecordPlace& place);
  /// The record of the programs' runs, under the user's cache directory,
  /// keyed by their canonical paths.
  static FailedCases of_programs(const ForeignCases& cases);

  /// Whether the last run's record was read and names a failed case.
  bool known() const { return !names_.empty(); }
  /// Why no case runs again, for standard error: no record, one that could
  /// not be read, or a last run with no failure.
  std::string none_to_run_note() const;
  /// With `only_failed`, the cases of the table the record names; else all.
  RerunSelection select(CaseTable all, bool only_failed) const;
  /// Whether a case is one the record names.
  std::function<bool(const CaseDescriptor&)> predicate() const;
  /// Keeps this run's failed cases as the record of the last run; a record
  /// that cannot be written is a warning on standard error.
  void keep(const std::vector<std::string>& failed) const;

 private:
  enum class Reading { no_place, missing, unreadable, read };

  std::optional<std::filesystem::path> path_;
  std::vector<std::string> subject_;
  Reading reading_ = Reading::no_place;
  std::set<std::string, std::less<>> names_;
};

/// The names sorted, each once.
std::vector<std::string> unique_names(std::vector<std::string> names);

}  // namespace bridle::runner
