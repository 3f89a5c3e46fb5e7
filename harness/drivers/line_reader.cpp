#include "bridle/harness/drivers/line_reader.hpp"

namespace bridle {

std::vector<CaseEvent> LineReporterReader::feed(std::string_view bytes) {
  std::vector<CaseEvent> events;
  pending_ += bytes;
  std::size_t start = 0;
  for (std::size_t end = pending_.find('\n'); end != std::string::npos;
       end = pending_.find('\n', start)) {
    take_line(std::string_view{pending_}.substr(start, end - start), events);
    start = end + 1;
  }
  pending_.erase(0, start);
  return events;
}

std::vector<CaseEvent> LineReporterReader::finish() {
  std::vector<CaseEvent> events;
  if (!pending_.empty()) take_line(pending_, events);
  pending_.clear();
  return events;
}

}  // namespace bridle
