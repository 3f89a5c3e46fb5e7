#include "bridle/harness/supervised/flight_ledger.hpp"

#include <algorithm>
#include <stdexcept>

namespace bridle {

FlightLedger::FlightLedger(Options options) : options_(options) {}

FlightLedger::Flight& FlightLedger::flight_at(std::size_t sequence) {
  Flight* flight = flights_.find(sequence);
  if (flight == nullptr) throw std::out_of_range("no case in flight has this sequence number");
  return *flight;
}

const FlightLedger::Flight& FlightLedger::flight_at(std::size_t sequence) const {
  return const_cast<FlightLedger*>(this)->flight_at(sequence);
}

void FlightLedger::hand_over(const RunEntry& entry) {
  Flight flight;
  flight.entry = &entry;
  flights_.insert(entry.sequence, flight);
  unsent_.push_back(entry.sequence);
}

bool FlightLedger::worker_busy() const {
  return std::ranges::any_of(flights_, [](const auto& flight) { return flight.second.in_worker; });
}

std::vector<worker_protocol::RunCommand> FlightLedger::take_sendable() {
  std::vector<worker_protocol::RunCommand> commands;
  if (!suspects_.empty()) {
    if (worker_busy()) return commands;
    // A suspect runs alone, whatever the run's case threads.
    std::size_t sequence = suspects_.front();
    std::erase(unsent_, sequence);
    flight_at(sequence).in_worker = true;
    commands.push_back({sequence, 1});
    return commands;
  }
  while (!unsent_.empty()) {
    Flight& flight = flight_at(unsent_.front());
    if (options_.announce_before_sending && !flight.announced) break;
    flight.in_worker = true;
    commands.push_back({unsent_.front(), case_threads_});
    unsent_.pop_front();
  }
  return commands;
}

bool FlightLedger::is_suspect(std::size_t sequence) const {
  return std::ranges::find(suspects_, sequence) != suspects_.end();
}

void FlightLedger::announce(Flight& flight) {
  if (flight.announced) return;
  flight.announced = true;
  (is_suspect(flight.entry->sequence) ? held_ : ready_)
      .emplace_back(std::in_place_type<CaseExecutor::Started>, flight.entry);
}

void FlightLedger::deliver(CompletedCase completed) {
  const std::size_t sequence = completed.sequence;
  Flight& flight = flight_at(sequence);
  // A worker that died may not have told of the start.
  announce(flight);
  flights_.erase(sequence);
  if (!is_suspect(sequence)) {
    ready_.push_back(std::move(completed));
    return;
  }
  std::erase(suspects_, sequence);
  held_.push_back(std::move(completed));
  if (suspects_.empty()) end_isolation(false);
}

void FlightLedger::on_report(worker_protocol::Report report) {
  Flight* found = flights_.find(report.sequence);
  if (found == nullptr || !found->in_worker) return;
  Flight& flight = *found;
  if (report.output_so_far) {
    flight.output_so_far = std::move(report.captured);
    return;
  }
  if (report.started) {
    flight.started_at = report.started_at;
    // A case run again after another ended its worker started once.
    announce(flight);
    return;
  }
  CompletedCase completed{flight.entry->descriptor, std::move(report.result), report.exec_time,
                          std::move(report.captured), report.measurement};
  completed.sequence = report.sequence;
  deliver(std::move(completed));
}

std::optional<FlightLedger::Clock::time_point> FlightLedger::deadline_of(
    const Flight& flight) const {
  if (!options_.case_timeout || !flight.in_worker) return std::nullopt;
  // A case a mute worker never told of may have started as it fell silent.
  std::optional<Clock::time_point> from = flight.started_at ? flight.started_at : muted_at_;
  if (!from) return std::nullopt;
  return *from + *options_.case_timeout;
}

std::optional<FlightLedger::Clock::time_point> FlightLedger::next_deadline() const {
  // Asked at every turn of the supervisor's loop, with every case handed
  // over in flight: without a time limit there is nothing to look for.
  if (!options_.case_timeout) return std::nullopt;
  std::optional<Clock::time_point> first;
  for (const auto& [sequence, flight] : flights_) {
    auto deadline = deadline_of(flight);
    if (deadline && (!first || *deadline < *first)) first = deadline;
  }
  return first;
}

std::vector<std::size_t> FlightLedger::overdue(Clock::time_point now) const {
  std::vector<std::size_t> late;
  if (!options_.case_timeout) return late;
  for (const auto& [sequence, flight] : flights_) {
    if (auto deadline = deadline_of(flight); deadline && *deadline <= now) late.push_back(sequence);
  }
  std::ranges::sort(late);
  return late;
}

bool FlightLedger::overdue_have_told(Clock::time_point now) const {
  return std::ranges::all_of(overdue(now), [&](std::size_t sequence) {
    return flight_at(sequence).output_so_far.has_value();
  });
}

void FlightLedger::on_worker_mute(const std::vector<worker_protocol::BoardEntry>& board,
                                  Clock::time_point now) {
  muted_at_ = now;
  for (auto& [sequence, flight] : flights_) {
    if (flight.in_worker && !flight.started_at && sequence < board.size()) {
      flight.started_at = board[sequence].started_at;
    }
  }
}

std::vector<std::size_t> FlightLedger::running_at_end(
    const std::vector<worker_protocol::BoardEntry>& board) {
  std::vector<std::size_t> running;
  for (auto& [sequence, flight] : flights_) {
    if (!flight.in_worker) continue;
    // The board knows what records lost; a worker that left no board had
    // only its records.
    if (!board.empty()) {
      const worker_protocol::BoardEntry entry =
          sequence < board.size() ? board[sequence] : worker_protocol::BoardEntry{};
      if (entry.started_at) flight.started_at = entry.started_at;
      if (!entry.started_at || entry.ended) continue;
    } else if (!flight.started_at) {
      continue;
    }
    running.push_back(sequence);
  }
  std::ranges::sort(running);
  return running;
}

void FlightLedger::on_worker_end(const WorkerDeath& death,
                                 const std::vector<worker_protocol::BoardEntry>& board,
                                 WorkerEndCause cause, Clock::time_point now) {
  const bool was_mute = muted_at_.has_value();
  muted_at_.reset();
  const std::vector<std::size_t> running = running_at_end(board);
  if (cause == WorkerEndCause::killed_at_deadline && !was_mute) {
    // The worker spoke to the end: the cases past their deadlines are known.
    for (std::size_t sequence : running) {
      auto deadline = deadline_of(flight_at(sequence));
      if (deadline && *deadline <= now) fail_overdue(sequence, now);
    }
  } else {
    blame(death, running, cause, now);
  }
  // The rest run again first, in selection order: the innocent, and the
  // suspects, which go one at a time.
  std::vector<std::size_t> again;
  for (auto& [sequence, flight] : flights_) {
    if (!flight.in_worker) continue;
    flight.in_worker = false;
    flight.started_at.reset();
    flight.output_so_far.reset();
    again.push_back(sequence);
  }
  std::ranges::sort(again);
  unsent_.insert(unsent_.begin(), again.begin(), again.end());
}

void FlightLedger::blame(const WorkerDeath& death, const std::vector<std::size_t>& running,
                         WorkerEndCause cause, Clock::time_point now) {
  // Last words name their case, whatever the records and the board had time
  // to say of its start.
  std::optional<std::size_t> culprit;
  if (death.last_words && death.last_words->case_name) {
    for (const auto& [sequence, flight] : flights_) {
      if (flight.in_worker && flight.entry->descriptor->name == *death.last_words->case_name) {
        culprit = sequence;
      }
    }
  }
  if (!culprit && running.size() == 1) culprit = running.front();
  if (culprit && cause == WorkerEndCause::killed_at_deadline) {
    fail_overdue(*culprit, now);
  } else if (culprit) {
    fail_culprit(*culprit, death, now);
  } else if (running.empty()) {
    // A worker ends of itself only once it has no more commands: this end
    // came from a thread that a finished case left behind, or from outside.
    failed_outside_cases_ = true;
    outside_failure_ = "the worker process ended while no case ran: " + death_message(death);
  } else {
    // Nobody said who did it: each runs again alone until one does it again.
    suspects_.assign(running.begin(), running.end());
    suspect_death_ = death;
    // Killed while mute: what it was killed for is the one thing known.
    if (cause == WorkerEndCause::killed_at_deadline) {
      suspect_death_->killed_at_deadline = options_.case_timeout;
    }
  }
}

CompletedCase FlightLedger::completed_of(const Flight& flight, CaseResult result,
                                         std::string captured, Clock::time_point now) const {
  std::optional<Duration> time;
  // A case whose start is not known has no time rather than a wrong one.
  if (options_.timed && flight.started_at && *flight.started_at <= now) {
    time = Duration::from_chrono(now - *flight.started_at);
  }
  CompletedCase completed{flight.entry->descriptor, std::move(result), time, std::move(captured)};
  completed.sequence = flight.entry->sequence;
  return completed;
}

void FlightLedger::fail_culprit(std::size_t sequence, const WorkerDeath& death,
                                Clock::time_point now) {
  using Kind = worker_journal::LastWords::Kind;
  const Flight& flight = flight_at(sequence);
  std::string captured = death.last_words ? death.last_words->output : std::string();
  CaseResult result{ResultKind::failed, {}};
  if (!death.last_words || death.last_words->kind != Kind::failure) {
    result = {ResultKind::failed_with_message, death_message(death)};
    if (!death.backtrace.empty()) captured += "stack backtrace:\n" + death.backtrace;
  }
  settle_culprit(completed_of(flight, std::move(result), std::move(captured), now));
}

void FlightLedger::fail_overdue(std::size_t sequence, Clock::time_point now) {
  const Flight& flight = flight_at(sequence);
  // What it printed comes first, as a crashed case's does.
  std::string captured = flight.output_so_far.value_or("");
  if (!captured.empty() && !captured.ends_with('\n')) captured += '\n';
  settle_culprit(completed_of(flight, {ResultKind::time_limit_exceeded, {}},
                              captured + deadline_text(*options_.case_timeout), now));
}

void FlightLedger::settle_culprit(CompletedCase completed) {
  const std::size_t sequence = completed.sequence;
  if (!is_suspect(sequence)) {
    deliver(std::move(completed));
    return;
  }
  // A suspect that does it again is the one: the others keep what they did.
  std::erase(suspects_, sequence);
  announce(flight_at(sequence));
  flights_.erase(sequence);
  held_.push_back(std::move(completed));
  end_isolation(true);
}

// The suspects have run alone, or one of them has done it again. When none
// did, which of them did it once is not known, and each is failed saying so:
// the worker's end is never lost. Suspects not yet run go on as plain cases.
void FlightLedger::end_isolation(bool culprit_found) {
  for (Event& event : held_) {
    auto* completed = std::get_if<CompletedCase>(&event);
    if (completed && !culprit_found && !completed->result.is_failure()) {
      completed->result = {ResultKind::failed_with_message,
                           death_message(*suspect_death_) +
                               " beside other cases; run again alone it passed, so which of "
                               "them ended the process is not known"};
    }
    ready_.push_back(std::move(event));
  }
  held_.clear();
  suspects_.clear();
  suspect_death_.reset();
}

bool FlightLedger::has_event() const {
  if (ready_taken_ != ready_.size()) return true;
  return options_.announce_before_sending && suspects_.empty() &&
         std::ranges::any_of(unsent_,
                             [&](std::size_t sequence) { return !flight_at(sequence).announced; });
}

std::optional<FlightLedger::Event> FlightLedger::next_event() {
  if (ready_taken_ == ready_.size() && options_.announce_before_sending && suspects_.empty()) {
    for (std::size_t sequence : unsent_) {
      Flight& flight = flight_at(sequence);
      if (!flight.announced) {
        announce(flight);
        break;
      }
    }
  }
  if (ready_taken_ == ready_.size()) return std::nullopt;
  Event event = std::move(ready_[ready_taken_++]);
  if (ready_taken_ == ready_.size()) {
    ready_.clear();
    ready_taken_ = 0;
  }
  return event;
}

std::optional<std::string> FlightLedger::take_outside_failure() {
  return std::exchange(outside_failure_, std::nullopt);
}

}  // namespace bridle
