#include "runner/told_text.hpp"

#include <string>

namespace bridle::runner {

bool output_tells(std::string_view output, std::string_view text) {
  if (text.empty()) return false;
  if (output.find(text) != std::string_view::npos) return true;
  if (output.find("\r\n") == std::string_view::npos) return false;
  std::string lines;
  lines.reserve(output.size());
  for (std::size_t at = 0; at < output.size(); ++at) {
    if (output[at] == '\r' && at + 1 < output.size() && output[at + 1] == '\n') continue;
    lines += output[at];
  }
  return lines.find(text) != std::string::npos;
}

}  // namespace bridle::runner
