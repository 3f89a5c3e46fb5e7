/*
 * Makes a numbered descriptor the first time a run shows a case, then returns that same one.
 */
#include "bridle/harness/run/repeat_names.hpp"

namespace bridle {

void RepeatNames::start_run(std::uint64_t run) {
  run_ = run;
  // Earlier names stay in the deques, where adding at the end moves no element that reports view.
  current_.clear();
}

const CaseDescriptor& RepeatNames::shown(const CaseDescriptor& descriptor, std::size_t sequence) {
  if (repeat_ <= 1) return descriptor;
  auto [found, added] = current_.try_emplace(sequence);
  if (added) {
    CaseDescriptor& renamed = renamed_.emplace_back(descriptor);
    renamed.name =
        names_.emplace_back(std::string(descriptor.name) + " (run " + std::to_string(run_) +
                            " of " + std::to_string(repeat_) + ")");
    found->second = &renamed;
  }
  return *found->second;
}

}  // namespace bridle
