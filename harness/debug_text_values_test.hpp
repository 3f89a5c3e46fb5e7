#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// Values of every kind a check may quote, rendered in a file that includes
// no stream header: a case file that includes only the harness's headers.

namespace debug_text_values {

struct Point {
  int x, y;
};
/// Defined where the streams are complete, as a type's own header would
/// declare it.
std::ostream& operator<<(std::ostream& out, const Point& point);

/// Each value's rendering beside the text it must be.
std::vector<std::pair<std::string, std::string>> rendered_without_streams();

}  // namespace debug_text_values
