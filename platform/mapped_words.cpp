#include "bridle/platform/mapped_words.hpp"

#include <atomic>
#include <utility>

namespace bridle::platform {

MappedWords::MappedWords(MappedWords&& other) noexcept
    : words_(std::exchange(other.words_, nullptr)), count_(std::exchange(other.count_, 0)) {}

MappedWords& MappedWords::operator=(MappedWords&& other) noexcept {
  if (this != &other) {
    release();
    words_ = std::exchange(other.words_, nullptr);
    count_ = std::exchange(other.count_, 0);
  }
  return *this;
}

MappedWords::~MappedWords() { release(); }

void MappedWords::store(std::size_t index, std::uint64_t value) noexcept {
  // An index past the end is ignored, as is each store to a moved-from object.
  if (index < count_)
    std::atomic_ref<std::uint64_t>(words_[index]).store(value, std::memory_order_relaxed);
}

std::uint64_t MappedWords::load(std::size_t index) const noexcept {
  if (index >= count_) return 0;
  return std::atomic_ref<std::uint64_t>(words_[index]).load(std::memory_order_relaxed);
}

}  // namespace bridle::platform
