#include "runner/batch_reading.hpp"

namespace bridle::runner {

BatchReading read_batch(std::span<const ListedCase> listing, BatchRange range,
                        std::span<const CaseEvent> events,
                        const std::optional<std::string>& running, std::string_view ending) {
  BatchReading reading;
  const std::size_t end = range.first + range.count;
  std::size_t next = range.first;
  for (const auto& event : events) {
    if (event.kind != CaseEvent::Kind::ended) continue;
    std::size_t at = next;
    while (at < end && !(listing[at].runs && listing[at].name == event.name)) ++at;
    // An end of no case of the batch (a name the filter also matched) is
    // not one of its cases.
    if (at == end) continue;
    for (; next < at; ++next) {
      if (listing[next].runs)
        reading.results.push_back(
            {next, CaseVerdict::failed, "the program did not report this case"});
    }
    reading.results.push_back({at, event.verdict, event.failure_text});
    next = at + 1;
  }
  while (next < end && !listing[next].runs) ++next;
  if (next == end) return reading;
  const bool stopped_in_next = running && *running == listing[next].name;
  if (stopped_in_next || reading.results.empty()) {
    reading.results.push_back(
        {next, CaseVerdict::failed,
         std::string{stopped_in_next ? "the case stopped its process: "
                                     : "the process ended before this case: "} +
             std::string{ending}});
    ++next;
  }
  if (next < end) reading.rest = {next, end - next};
  return reading;
}

}  // namespace bridle::runner
