#include "bridle/platform/output_collector.hpp"

#include <algorithm>
#include <cstring>

#include "bridle/platform/memory.hpp"

namespace bridle::platform {
namespace {

// Small outputs, the usual case, fit the first block; blocks then double up to
// a size that bounds the memory left unused in the last one.
constexpr std::size_t kFirstBlock = 64 * 1024;
constexpr std::size_t kLargestBlock = 64 * 1024 * 1024;
// From this size on, a range is backed with memory in one call rather than by
// a page fault per page; on virtual machines each fault is dear.
constexpr std::size_t kPrefaultFrom = 1024 * 1024;

void prefault(char* begin, std::size_t size) {
  if (size >= kPrefaultFrom) prefault_for_writing(begin, size);
}

}  // namespace

std::span<char> OutputCollector::space() {
  if (blocks_.empty() || blocks_.back().used == blocks_.back().capacity) {
    std::size_t capacity =
        blocks_.empty() ? kFirstBlock : std::min(blocks_.back().capacity * 2, kLargestBlock);
    // Left uninitialised: reads fill it.
    blocks_.push_back({std::make_unique_for_overwrite<char[]>(capacity), capacity, 0});
    prefault(blocks_.back().bytes.get(), capacity);
  }
  Block& last = blocks_.back();
  return {last.bytes.get() + last.used, last.capacity - last.used};
}

void OutputCollector::commit(std::size_t count) {
  blocks_.back().used += count;
  total_ += count;
}

std::string OutputCollector::take() {
  std::string bytes;
  bytes.resize_and_overwrite(total_, [&](char* out, std::size_t) {
    for (Block& block : blocks_) {
      // Backed a block at a time, as blocks are freed: the peak stays near
      // the output's own size.
      prefault(out, block.used);
      std::memcpy(out, block.bytes.get(), block.used);
      out += block.used;
      block.bytes.reset();
    }
    return total_;
  });
  blocks_.clear();
  total_ = 0;
  return bytes;
}

}  // namespace bridle::platform
