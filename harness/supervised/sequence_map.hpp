#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace bridle {

/// Values kept by a case's sequence number, for the cases in flight: found,
/// added and removed in constant time without an allocation each, and gone
/// through in no particular order. Sequence numbers are small and dense (a
/// case's place in the run), so a table by number finds each value's place;
/// the values themselves stay packed, the last moved into a removed one's
/// place. Adding or removing moves values: references to them do not last.
template <class Value>
class SequenceMap {
 public:
  using Entry = std::pair<std::size_t, Value>;

  /// The value kept for `sequence`, or null.
  Value* find(std::size_t sequence) {
    const std::size_t place = place_of(sequence);
    return place == 0 ? nullptr : &entries_[place - 1].second;
  }
  const Value* find(std::size_t sequence) const {
    return const_cast<SequenceMap*>(this)->find(sequence);
  }

  /// Keeps `value` for `sequence`, in place of what was kept for it.
  void insert(std::size_t sequence, Value value) {
    if (Value* kept = find(sequence)) {
      *kept = std::move(value);
      return;
    }
    if (sequence >= places_.size()) places_.resize(sequence + 1, 0);
    entries_.emplace_back(sequence, std::move(value));
    places_[sequence] = static_cast<std::uint32_t>(entries_.size());
  }

  /// Forgets what was kept for `sequence`, if anything.
  void erase(std::size_t sequence) {
    const std::size_t place = place_of(sequence);
    if (place == 0) return;
    places_[sequence] = 0;
    if (place != entries_.size()) {
      entries_[place - 1] = std::move(entries_.back());
      places_[entries_[place - 1].first] = static_cast<std::uint32_t>(place);
    }
    entries_.pop_back();
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  /// One past the value's index in `entries_`; zero: nothing kept.
  std::size_t place_of(std::size_t sequence) const {
    return sequence < places_.size() ? places_[sequence] : 0;
  }

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> places_;
};

}  // namespace bridle
