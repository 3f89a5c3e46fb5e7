#include "bridle/harness/formats/json_text.hpp"

#include "bridle/harness/text/json_escape.hpp"
#include "bridle/harness/text/utf8.hpp"

namespace bridle {

JsonLine& JsonLine::key(std::string_view key) {
  if (!empty_) line_ += ", ";
  empty_ = false;
  line_ += "\"";
  line_ += key;
  line_ += "\": ";
  return *this;
}

JsonLine& JsonLine::text(std::string_view name, std::string_view value) {
  key(name);
  // A name, a reason or a message may hold any bytes; the line must stay
  // UTF-8.
  line_ += "\"" +
           (is_valid_utf8(value) ? json_escape(value) : json_escape(decode_utf8_lossy(value))) +
           "\"";
  return *this;
}

JsonLine& JsonLine::raw(std::string_view name, std::string_view value) {
  key(name);
  line_ += value;
  return *this;
}

}  // namespace bridle
