#pragma once

#include <concepts>
#include <cstddef>
#include <iterator>
#include <ranges>
#include <span>

#include "bridle/harness/case.hpp"

namespace bridle {

/// A contiguous range of descriptors, such as an array or a vector of them.
/// The table type is ruled out before any range concept is asked of it: its
/// iterator holds a table, and asking would recurse.
template <class Cases, class Table>
concept DescriptorArray =
    !std::same_as<Cases, Table> && std::ranges::contiguous_range<const Cases&> &&
    std::same_as<std::ranges::range_value_t<const Cases&>, CaseDescriptor>;

/// The cases a program runs, in the order it lists them. It views either one
/// array of descriptors (a table written out in the source) or the addresses
/// of descriptors that stay where their definitions put them (registered
/// cases), so that taking a large registered table copies no descriptor. The
/// viewed cases must outlive the table.
class CaseTable {
 public:
  class Iterator;

  constexpr CaseTable() = default;

  template <DescriptorArray<CaseTable> Cases>
  constexpr CaseTable(const Cases& cases)  // NOLINT: converts like a span does
      : descriptors_(std::ranges::data(cases)), size_(std::ranges::size(cases)) {}

  constexpr explicit CaseTable(std::span<const CaseDescriptor* const> addresses)
      : addresses_(addresses.data()), size_(addresses.size()) {}

  constexpr std::size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }

  constexpr const CaseDescriptor& operator[](std::size_t index) const {
    return addresses_ != nullptr ? *addresses_[index] : descriptors_[index];
  }

  constexpr Iterator begin() const;
  constexpr Iterator end() const;

 private:
  const CaseDescriptor* descriptors_ = nullptr;
  const CaseDescriptor* const* addresses_ = nullptr;
  std::size_t size_ = 0;
};

class CaseTable::Iterator {
 public:
  using iterator_concept = std::forward_iterator_tag;
  using value_type = CaseDescriptor;
  using difference_type = std::ptrdiff_t;

  constexpr Iterator() = default;
  constexpr Iterator(CaseTable table, std::size_t index) : table_(table), index_(index) {}

  constexpr const CaseDescriptor& operator*() const { return table_[index_]; }
  constexpr const CaseDescriptor* operator->() const { return &table_[index_]; }
  constexpr Iterator& operator++() {
    ++index_;
    return *this;
  }
  constexpr Iterator operator++(int) {
    Iterator before = *this;
    ++index_;
    return before;
  }
  constexpr bool operator==(const Iterator& other) const { return index_ == other.index_; }

 private:
  // A copy, so that an iterator stays valid when the table it came from was
  // a temporary.
  CaseTable table_;
  std::size_t index_ = 0;
};

constexpr CaseTable::Iterator CaseTable::begin() const { return {*this, 0}; }
constexpr CaseTable::Iterator CaseTable::end() const { return {*this, size_}; }

}  // namespace bridle
