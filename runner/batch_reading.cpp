#include "runner/batch_reading.hpp"

namespace bridle::runner {

BatchTracker::BatchTracker(std::span<const ListedCase> listing, BatchRange range)
    : listing_(listing), range_(range), next_(range.first) {}

std::size_t BatchTracker::next_runnable(std::size_t from) const {
  const std::size_t end = range_.first + range_.count;
  while (from < end && !listing_[from].runs) ++from;
  return from;
}

BatchTracker::Step BatchTracker::on_event(const CaseEvent& event) {
  Step step;
  const std::size_t end = range_.first + range_.count;
  std::size_t at = next_;
  while (at < end && !(listing_[at].runs && listing_[at].name == event.name)) ++at;
  if (at == end) return step;
  if (event.kind == CaseEvent::Kind::started) {
    running_ = at;
    step.started = at;
    return step;
  }
  for (; next_ < at; ++next_) {
    if (listing_[next_].runs)
      step.results.push_back({next_, CaseVerdict::failed, "the program did not report this case"});
  }
  step.results.push_back({at, event.verdict, event.failure_text});
  last_failed_ = event.verdict == CaseVerdict::failed;
  next_ = at + 1;
  running_.reset();
  return step;
}

BatchReading BatchTracker::finish(const std::optional<std::string>& running,
                                  std::string_view ending) {
  BatchReading reading;
  const std::size_t end = range_.first + range_.count;
  const std::size_t next = next_runnable(next_);
  next_ = end;
  if (next == end) return reading;
  const bool stopped_in_next = running && *running == listing_[next].name;
  const bool only_case = next_runnable(next + 1) == end && next == next_runnable(range_.first);
  if (!stopped_in_next && !only_case) {
    // A stop right after a failure is that failure's (a framework that
    // reports a crash, then dies of it): the rest runs on as a batch.
    reading.rest = {next, end - next};
    reading.one_at_a_time = !last_failed_;
    return reading;
  }
  reading.results.push_back(
      {next, CaseVerdict::failed, "the case stopped its process: " + std::string{ending}});
  reading.stopped = next;
  if (const std::size_t after = next_runnable(next + 1); after < end)
    reading.rest = {after, end - after};
  return reading;
}

BatchReading read_batch(std::span<const ListedCase> listing, BatchRange range,
                        std::span<const CaseEvent> events,
                        const std::optional<std::string>& running, std::string_view ending) {
  BatchTracker tracker(listing, range);
  std::vector<CaseResult> results;
  for (const auto& event : events) {
    auto step = tracker.on_event(event);
    results.insert(results.end(), step.results.begin(), step.results.end());
  }
  BatchReading reading = tracker.finish(running, ending);
  results.insert(results.end(), reading.results.begin(), reading.results.end());
  reading.results = std::move(results);
  return reading;
}

}  // namespace bridle::runner
