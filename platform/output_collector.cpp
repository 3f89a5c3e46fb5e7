#include "platform/output_collector.hpp"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Small outputs, the usual case, fit the first block; blocks then double up to
// a size that bounds the memory left unused in the last one.
constexpr std::size_t kFirstBlock = 64 * 1024;
constexpr std::size_t kLargestBlock = 64 * 1024 * 1024;

}  // namespace

std::span<char> OutputCollector::space() {
  if (blocks_.empty() || blocks_.back().used == blocks_.back().capacity) {
    std::size_t capacity =
        blocks_.empty() ? kFirstBlock : std::min(blocks_.back().capacity * 2, kLargestBlock);
    // Left uninitialised: only the bytes a read fills are ever touched.
    blocks_.push_back({std::make_unique_for_overwrite<char[]>(capacity), capacity, 0});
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

}  // namespace platform
