#pragma once

#include <string>
#include <string_view>

namespace harness {

/// JSON string escaping, byte by byte: quote, backslash, the control bytes
/// and 0x7F are escaped; every other byte passes as it is.
std::string json_escape(std::string_view text);

/// Builds one event line, "{ ", pairs joined by ", ", " }" and a line feed.
class JsonLine {
 public:
  JsonLine& text(std::string_view key, std::string_view value);
  /// A value written as it stands: a number or a flag.
  JsonLine& raw(std::string_view key, std::string_view value);
  std::string finish() const { return line_ + " }\n"; }

 private:
  JsonLine& key(std::string_view key);
  std::string line_ = "{ ";
  bool empty_ = true;
};

}  // namespace harness
