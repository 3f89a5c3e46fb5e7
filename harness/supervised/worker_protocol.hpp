#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridle/harness/execution/run_state.hpp"
#include "bridle/platform/mapped_words.hpp"

namespace bridle::worker_protocol {

// The conversation between a supervisor and its worker.
//
// Who is who. The supervisor is the program the user started; it runs no
// case code. A worker is the same program started again by the supervisor
// with the same command line and environment, plus HARNESS_WORKER, whose
// value is "<supervisor's process id> <journal path>". The worker removes the
// variable before any case runs (a program a case starts is not a worker),
// ends itself when the supervisor ends, and refuses a variable that names a
// process other than its parent. "Worker" names that process only; the
// threads in it that run cases are case threads.
//
// Why both sides know a case by a number. Both select and order the cases
// from the same table, command line and environment, so a case's place in
// selection order (its sequence number) names the same case on both sides;
// no name travels.
//
// Channels. Three, all made by the supervisor:
// - the command pipe, supervisor to worker: run commands (below), written as
//   cases are handed over. Closing it means "no more": the worker ends once
//   its cases are done.
// - the result pipe, worker to supervisor: start records and result records.
//   Its end means nothing by itself: a case may replace the worker's image
//   or close its descriptors while the worker lives on, and a process the
//   worker started may hold the pipe after the worker has died. The worker's
//   end is known from the process alone.
// - the journal, a private temporary file whose life is the worker's (see
//   worker_journal.hpp: children, temporary directories, last words), and
//   the start board (below), a file beside it named after it or, for a
//   worker forked from the supervisor, memory the two share. Only the
//   worker process itself writes them: a child it forks never does.
//   With --no-capture a fourth pipe relays the worker's standard output.
//
// Records. Both sides are the same program, so records are laid out as the
// machine lays them out. A run command says "run case S once fewer than T
// cases run here"; T is the run's case threads, or 1 for a case that runs
// alone. A start record says "case S started at time t" (the steady clock,
// which both processes share); a result record carries the case's result,
// time, output and measurement. The worker batches records for up to two
// milliseconds, so a record may die with the worker.
//
// The start board. Records can be lost; the board cannot. It is one 64-bit
// word per sequence number in memory the worker maps (a file's, or pages it
// shares with the supervisor that forked it): the worker stores "started at
// t" before a case's thread starts and "ended" once the case's thread has
// ended, with plain memory writes. After the worker's end the supervisor
// reads the words, and knows exactly which cases were running when it died.
//
// The words of a case in flight, as the supervisor keeps its books:
// - handed over: sent to a worker in a run command, not yet reported.
// - started: its start record arrived or the board says it started.
// - running: started and, when the worker died, not ended on the board.
// - culprit: the one running case that ended the worker: its last words name
//   it, it ran alone, or it ran past its deadline. It fails with what it did.
// - suspect: one of several running cases when the worker died without
//   saying which ended it. Each suspect runs again alone, in a new worker;
//   one that ends its worker again is the culprit. If none does, each is
//   failed with a text saying that which of them ended the process is not
//   known.
// - innocent: handed over but not running when the worker died (never
//   started, or ended with its result lost): it runs again in the next
//   worker, and nobody sees that it did.

/// "Run the case with this sequence number once fewer than `case_threads`
/// cases run", or, with `tell_output`, "say what the running case with this
/// sequence number has printed so far" (it is past its deadline, and about
/// to be killed with the worker).
struct RunCommand {
  std::size_t sequence = 0;
  std::size_t case_threads = 1;
  bool tell_output = false;
};

void append_run_command(std::string& batch, RunCommand command);
/// The whole commands at the front of `bytes`, which loses them; a part of a
/// command stays for the next read.
std::vector<RunCommand> take_run_commands(std::string& bytes);

using StartTime = std::chrono::steady_clock::time_point;

/// What a worker tells of one case: that it started and when, what it has
/// printed so far (asked for), or how it ended (without its descriptor: the
/// other side has it).
struct Report {
  std::size_t sequence = 0;
  bool started = false;
  /// `captured` is what the case, still running, has printed so far.
  bool output_so_far = false;
  StartTime started_at{};
  CaseResult result;
  std::optional<Duration> exec_time;
  std::string captured;
  std::optional<Measurement> measurement;
};

void append_started(std::string& batch, std::size_t sequence, StartTime at);
/// The bytes `append_started` adds.
extern const std::size_t kStartedSize;
void append_output_so_far(std::string& batch, std::size_t sequence, std::string_view output);
void append_result(std::string& batch, std::size_t sequence, const CompletedCase& completed);
/// The whole reports at the front of `bytes`, which loses them, in place
/// of what `reports` held: its storage serves one batch after another.
void take_reports(std::string& bytes, std::vector<Report>& reports);

/// Where the start board of a worker with this journal lives.
std::filesystem::path board_path(const std::filesystem::path& journal);
/// Where a worker with this journal and directories of its own works, and
/// keeps its temporary files (TEST_TMPDIR): beside its journal, named after
/// it, so that the worker finds them to remove as it ends.
std::filesystem::path work_directory_path(const std::filesystem::path& journal);
std::filesystem::path temporary_directory_path(const std::filesystem::path& journal);

/// One case's word on the board.
struct BoardEntry {
  /// Absent: never started in this worker.
  std::optional<StartTime> started_at;
  /// Its thread has ended (its result may not have left).
  bool ended = false;
};

std::uint64_t board_word(BoardEntry entry);
BoardEntry board_entry(std::uint64_t word);

/// The board as the worker left it, by sequence number; empty when the
/// worker never made one.
std::vector<BoardEntry> read_board(const std::filesystem::path& journal);
/// The same, from words shared with a forked worker.
std::vector<BoardEntry> read_board(const platform::MappedWords& words);

}  // namespace bridle::worker_protocol
