#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <string_view>
#include <vector>

#include "bridle/harness/run/selection.hpp"

namespace bridle {

/// Decides which case of a run list may be handed over next: the cases of a
/// group never overlap, and an exclusive case runs while nothing else does.
/// A case that must wait does not hold up the cases behind it; it starts
/// first once it may. Cases without a group pass straight through.
class StartGate {
 public:
  explicit StartGate(std::span<const RunEntry> entries);

  /// The next case that may start now, taken from the list; none when every
  /// case left must wait for a handed-over case to finish.
  const RunEntry* next();
  /// A handed-over case was reported.
  void finished(const CaseDescriptor& descriptor);
  /// Every case of the list has been handed over.
  bool empty() const { return next_ == entries_.end() && waiting_.empty(); }
  /// How many cases were handed over and not yet reported finished.
  std::size_t outstanding() const { return outstanding_; }

 private:
  bool may_start(const CaseDescriptor& descriptor) const;
  const RunEntry* hand(const RunEntry& entry);

  std::span<const RunEntry> entries_;
  std::span<const RunEntry>::iterator next_;
  /// Cases passed over, in list order.
  std::deque<const RunEntry*> waiting_;
  /// Whether a waiting case may have become free since they were last tried.
  bool waiting_may_start_ = false;
  /// Groups with a member handed over; only one member is at a time.
  std::vector<std::string_view> busy_groups_;
  std::size_t outstanding_ = 0;
  bool exclusive_outstanding_ = false;
};

}  // namespace bridle
