#include "bridle/harness/text/utf8.hpp"

#include <gtest/gtest.h>

namespace {

constexpr std::string_view kFffd = "\xEF\xBF\xBD";

std::string r(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += kFffd;
  return text;
}

// One U+FFFD per maximal subpart of an ill-formed sequence.
TEST(DecodeUtf8Lossy, ReplacesEachMaximalSubpart) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text\r\n", "plain text\r\n"},
      {"H\xFFI", "H" + r(1) + "I"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xC0\xAF", r(2)},          // overlong lead bytes are never valid
      {"\xE0\x80\xAF", r(3)},      // overlong three-byte form
      {"\xED\xA0\x80", r(3)},      // a surrogate
      {"\xF4\x90\x80\x80", r(4)},  // above U+10FFFF
      {"\xE2\x82", r(1)},          // truncated: one subpart
      {"\xE2\x82"
       "A",
       r(1) + "A"},
      {"\xF0\x9F\x98", r(1)},
      {"\xF0\x9F\x98"
       "\xF0\x9F\x98\x80",
       r(1) + "\xF0\x9F\x98\x80"},
      {"\x80\xBF", r(2)},  // lone continuation bytes
      {"\xF8\x88\x80\x80\x80", r(5)},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(bridle::decode_utf8_lossy(input), expected);
    EXPECT_EQ(bridle::is_valid_utf8(input), input == expected);
  }
}

}  // namespace
