#pragma once

#include <string>
#include <string_view>

namespace harness {

/// Whether the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

/// The bytes as UTF-8 text, each invalid sequence (each maximal subpart of an
/// ill-formed sequence) replaced with U+FFFD; valid text passes unchanged.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace harness
