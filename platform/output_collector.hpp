#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace bridle::platform {

/// Collects the bytes a child writes on one stream. Reads land directly in
/// blocks that grow with the output and are never moved; at the end, one
/// string of the exact size is built, each block freed once copied. A large
/// output so costs one copy, and its peak memory stays near its own size
/// (growing one string by doubling copies it again and again, and briefly
/// holds twice its size).
class OutputCollector {
 public:
  /// Room for the next read, at least one byte.
  std::span<char> space();
  /// Records that the last read filled `count` bytes of `space()`.
  void commit(std::size_t count);
  /// Everything collected, in order; leaves the collector empty.
  std::string take();

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
  };
  std::vector<Block> blocks_;
  std::size_t total_ = 0;
};

}  // namespace bridle::platform
