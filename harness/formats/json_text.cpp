#include "bridle/harness/formats/json_text.hpp"

#include "bridle/harness/json_escape.hpp"

namespace harness {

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
  line_ += "\"" + json_escape(value) + "\"";
  return *this;
}

JsonLine& JsonLine::raw(std::string_view name, std::string_view value) {
  key(name);
  line_ += value;
  return *this;
}

}  // namespace harness
