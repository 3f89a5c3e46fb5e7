#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "bridle/harness/case.hpp"

namespace bridle {

/// The names the runs of repeated cases are reported under:
/// "NAME (run R of N)". They live as long as this, since reports keep views
/// of them until the run ends.
class RepeatNames {
 public:
  /// `repeat`: how many times each case runs; with 1, names stay as they are.
  explicit RepeatNames(std::uint64_t repeat) : repeat_(repeat) {}

  /// The run of the cases that reports come from now, from 1.
  void start_run(std::uint64_t run);

  /// The case as the current run reports it; `sequence` tells it from the
  /// other cases. Without repeats, `descriptor` itself.
  const CaseDescriptor& shown(const CaseDescriptor& descriptor, std::size_t sequence);

 private:
  std::uint64_t repeat_;
  std::uint64_t run_ = 1;
  std::deque<std::string> names_;
  std::deque<CaseDescriptor> renamed_;
  /// The current run's cases, by sequence.
  std::unordered_map<std::size_t, const CaseDescriptor*> current_;
};

}  // namespace bridle
