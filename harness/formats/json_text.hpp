#pragma once

#include <string>
#include <string_view>

#include "bridle/harness/text/json_escape.hpp"

namespace bridle {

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

}  // namespace bridle
