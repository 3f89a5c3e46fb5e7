#pragma once

#include <string>
#include <string_view>

namespace bridle {

/// JSON string escaping, byte by byte: quote, backslash, the control bytes
/// and 0x7F are escaped; every other byte passes as it is. For any JSON text
/// a program writes, reports or fixtures alike.
std::string json_escape(std::string_view text);

}  // namespace bridle
