#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridle/harness/run_state.hpp"

namespace bridle::worker_protocol {

// What a supervising process and its worker say to each other. Both are the
// same program, so records are laid out as the machine lays them out.

/// "Run the case with this sequence number (its place in selection order)
/// once fewer than `workers` cases run."
struct RunCommand {
  std::size_t sequence = 0;
  std::size_t workers = 1;
};

void append_run_command(std::string& batch, RunCommand command);
/// The whole commands at the front of `bytes`, which loses them; a part of a
/// command stays for the next read.
std::vector<RunCommand> take_run_commands(std::string& bytes);

/// What a worker tells of one case: that it starts, or how it ended (without
/// its descriptor: the other side has it).
struct Report {
  std::size_t sequence = 0;
  bool started = false;
  CaseResult result;
  std::optional<Duration> exec_time;
  std::string captured;
  std::optional<Measurement> measurement;
};

void append_started(std::string& batch, std::size_t sequence);
void append_result(std::string& batch, std::size_t sequence, const CompletedCase& completed);
/// The whole reports at the front of `bytes`, which loses them.
std::vector<Report> take_reports(std::string& bytes);

}  // namespace bridle::worker_protocol
