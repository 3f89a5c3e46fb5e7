#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridle/harness/run_state.hpp"

namespace harness::worker_protocol {

// What a supervising process and its worker say to each other. Both are the
// same program, so records are laid out as the machine lays them out.

/// "Run the case with this sequence number" (its place in selection order).
void append_run_command(std::string& batch, std::size_t sequence);
/// The sequence numbers of the whole commands at the front of `bytes`, which
/// loses them; a part of a command stays for the next read.
std::vector<std::size_t> take_run_commands(std::string& bytes);

/// A case's completed result, without its descriptor: the other side has it.
struct Result {
  std::size_t sequence = 0;
  CaseResult result;
  std::optional<Duration> exec_time;
  std::string captured;
};

void append_result(std::string& batch, std::size_t sequence, const CompletedCase& completed);
/// The whole results at the front of `bytes`, which loses them.
std::vector<Result> take_results(std::string& bytes);

}  // namespace harness::worker_protocol
