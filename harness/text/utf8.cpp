#include "bridle/harness/text/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace bridle {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

/// The length of the well-formed sequence at the start of `bytes`, or the
/// length of its maximal ill-formed subpart (at least 1) as a negative number.
int sequence_length(std::string_view bytes) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= bytes.size()) return -i;
    unsigned char byte = at(i);
    bool allowed = i == 1 ? (byte >= low && byte <= high) : (byte >= 0x80 && byte <= 0xBF);
    if (!allowed) return -i;
  }
  return length;
}

/// How many bytes from `at` on are ASCII, eight at a time while it can: most
/// captured output is ASCII, and large outputs are mostly checked, not changed.
std::size_t ascii_run(std::string_view bytes, std::size_t at) {
  const std::size_t start = at;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  while (at + 8 <= bytes.size()) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    if ((word & kHighBits) != 0) break;
    at += 8;
  }
  while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80) ++at;
  return at - start;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    at += ascii_run(bytes, at);
    if (at == bytes.size()) break;
    int length = sequence_length(bytes.substr(at));
    if (length < 0) return false;
    at += static_cast<std::size_t>(length);
  }
  return true;
}

void append_utf8_lossy(std::string& text, std::string_view bytes) {
  // Valid stretches are appended whole; only an invalid sequence breaks one.
  std::size_t stretch = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    at += ascii_run(bytes, at);
    if (at == bytes.size()) break;
    int length = sequence_length(bytes.substr(at));
    if (length > 0) {
      at += static_cast<std::size_t>(length);
      continue;
    }
    text.append(bytes.substr(stretch, at - stretch));
    text.append(kReplacement);
    at += static_cast<std::size_t>(-length);
    stretch = at;
  }
  text.append(bytes.substr(stretch));
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  append_utf8_lossy(text, bytes);
  return text;
}

std::string decode_utf8_lossy(std::string&& bytes) {
  if (is_valid_utf8(bytes)) return std::move(bytes);
  return decode_utf8_lossy(std::string_view(bytes));
}

}  // namespace bridle
