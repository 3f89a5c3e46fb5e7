#include "bridle/harness/run/start_gate.hpp"

#include <algorithm>

namespace bridle {
namespace {

bool is_gated(const CaseDescriptor& descriptor) {
  return descriptor.exclusive || !descriptor.group.empty();
}

}  // namespace

StartGate::StartGate(std::span<const RunEntry> entries)
    : entries_(entries), next_(entries_.begin()) {}

bool StartGate::may_start(const CaseDescriptor& descriptor) const {
  if (exclusive_outstanding_) return false;
  if (descriptor.exclusive && outstanding_ != 0) return false;
  return descriptor.group.empty() ||
         std::ranges::find(busy_groups_, descriptor.group) == busy_groups_.end();
}

const RunEntry* StartGate::hand(const RunEntry& entry) {
  ++outstanding_;
  if (entry.descriptor->exclusive) exclusive_outstanding_ = true;
  if (!entry.descriptor->group.empty()) busy_groups_.push_back(entry.descriptor->group);
  return &entry;
}

const RunEntry* StartGate::next() {
  if (exclusive_outstanding_) return nullptr;
  // The cases passed over come first: they are earlier in the list.
  if (waiting_may_start_) {
    auto free = std::ranges::find_if(
        waiting_, [&](const RunEntry* entry) { return may_start(*entry->descriptor); });
    if (free != waiting_.end()) {
      const RunEntry& entry = **free;
      waiting_.erase(free);
      return hand(entry);
    }
    waiting_may_start_ = false;
  }
  while (next_ != entries_.end()) {
    const RunEntry& entry = *next_++;
    if (!is_gated(*entry.descriptor) || may_start(*entry.descriptor)) return hand(entry);
    waiting_.push_back(&entry);
  }
  return nullptr;
}

void StartGate::finished(const CaseDescriptor& descriptor) {
  --outstanding_;
  if (descriptor.exclusive) exclusive_outstanding_ = false;
  if (!descriptor.group.empty()) {
    auto busy = std::ranges::find(busy_groups_, descriptor.group);
    if (busy != busy_groups_.end()) busy_groups_.erase(busy);
  }
  // An exclusive case waits for nothing to be outstanding; a group's member
  // for its group to be free.
  if (!waiting_.empty() && (is_gated(descriptor) || outstanding_ == 0)) waiting_may_start_ = true;
}

}  // namespace bridle
