#pragma once

#include <string>
#include <string_view>

namespace bridle {

/// Whether the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

/// The bytes as UTF-8 text, each invalid sequence (each maximal subpart of an
/// ill-formed sequence) replaced with U+FFFD; valid text passes unchanged.
std::string decode_utf8_lossy(std::string_view bytes);

/// The same for bytes the caller gives up: valid text is handed back without
/// a copy.
std::string decode_utf8_lossy(std::string&& bytes);

/// Appends the decoded bytes to `text`, without a temporary copy.
void append_utf8_lossy(std::string& text, std::string_view bytes);

}  // namespace bridle
