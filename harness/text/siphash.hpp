#pragma once

#include <cstdint>
#include <string_view>

namespace bridle {

/// SipHash-1-3 (one compression round per block, three finalisation rounds)
/// with a 128-bit key, over bytes fed in any number of pieces.
class SipHasher13 {
 public:
  explicit SipHasher13(std::uint64_t key0 = 0, std::uint64_t key1 = 0);

  void write(std::string_view bytes);
  /// Feeds the value as eight little-endian bytes.
  void write_u64(std::uint64_t value);
  std::uint64_t finish() const;

 private:
  void compress(std::uint64_t block);

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;
  unsigned tail_length_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace bridle
