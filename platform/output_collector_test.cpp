#include "bridle/platform/output_collector.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

/// Feeds `bytes` through the collector in reads of at most `read_size` bytes,
/// as a pipe hands them over.
std::string collect(const std::string& bytes, std::size_t read_size) {
  bridle::platform::OutputCollector collector;
  std::size_t at = 0;
  while (at < bytes.size()) {
    auto space = collector.space();
    EXPECT_FALSE(space.empty());
    std::size_t count = std::min({space.size(), read_size, bytes.size() - at});
    std::memcpy(space.data(), bytes.data() + at, count);
    collector.commit(count);
    at += count;
  }
  return collector.take();
}

// Outputs that end inside the first block, on a block's edge, and several
// blocks in, with reads that straddle the edges.
TEST(OutputCollector, KeepsEveryByteInOrderAcrossBlocks) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{64 * 1024},
                           std::size_t{64 * 1024 + 1}, std::size_t{3 * 1024 * 1024 + 17}}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 % 251);
    for (std::size_t read_size : {std::size_t{1000}, std::size_t{1} << 20}) {
      EXPECT_EQ(collect(bytes, read_size), bytes) << size << " bytes in reads of " << read_size;
    }
  }
}

TEST(OutputCollector, TakeLeavesItEmpty) {
  bridle::platform::OutputCollector collector;
  auto space = collector.space();
  space[0] = 'x';
  collector.commit(1);
  EXPECT_EQ(collector.take(), "x");
  EXPECT_EQ(collector.take(), "");
}

}  // namespace
