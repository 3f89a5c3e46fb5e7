#include "bridle/harness/supervised/worker_protocol.hpp"

#include <cstring>
#include <fstream>
#include <iterator>

namespace bridle::worker_protocol {
namespace {

struct ReportHeader {
  std::uint64_t sequence;
  double median_ns;
  double deviation_ns;
  std::uint64_t iterations;
  std::uint64_t exec_seconds;
  std::uint64_t captured_size;
  std::int64_t started_at_ns;
  std::uint32_t exec_nanos;
  std::uint32_t message_size;
  std::uint32_t details_size;
  std::uint8_t kind;
  std::uint8_t timed;
  std::uint8_t started;
  std::uint8_t measured;
  std::uint8_t output_so_far;
};

struct CommandRecord {
  std::uint64_t sequence;
  std::uint64_t case_threads;
  std::uint64_t tell_output;
};

std::int64_t nanoseconds_of(StartTime at) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

StartTime start_time_of(std::int64_t nanoseconds) {
  return StartTime(
      std::chrono::duration_cast<StartTime::duration>(std::chrono::nanoseconds(nanoseconds)));
}

// Copies the object's memory as it is, so T must be trivially copyable and hold no pointers.
template <class T>
void append_raw(std::string& batch, const T& value) {
  batch.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

void append_run_command(std::string& batch, RunCommand command) {
  append_raw(batch,
             CommandRecord{command.sequence, command.case_threads, command.tell_output ? 1u : 0u});
}

std::vector<RunCommand> take_run_commands(std::string& bytes) {
  std::vector<RunCommand> commands;
  std::size_t whole = bytes.size() / sizeof(CommandRecord);
  for (std::size_t i = 0; i < whole; ++i) {
    CommandRecord record;
    std::memcpy(&record, bytes.data() + i * sizeof record, sizeof record);
    commands.push_back({static_cast<std::size_t>(record.sequence),
                        static_cast<std::size_t>(record.case_threads), record.tell_output != 0});
  }
  bytes.erase(0, whole * sizeof(CommandRecord));
  return commands;
}

const std::size_t kStartedSize = sizeof(ReportHeader);

void append_started(std::string& batch, std::size_t sequence, StartTime at) {
  // Zeroed sizes matter: the reader then steps over the header alone, as no text follows a start
  // record.
  ReportHeader header{};
  header.sequence = sequence;
  header.started = 1;
  header.started_at_ns = nanoseconds_of(at);
  append_raw(batch, header);
}

void append_output_so_far(std::string& batch, std::size_t sequence, std::string_view output) {
  ReportHeader header{};
  header.sequence = sequence;
  header.output_so_far = 1;
  header.captured_size = output.size();
  append_raw(batch, header);
  batch += output;
}

void append_result(std::string& batch, std::size_t sequence, const CompletedCase& completed) {
  ReportHeader header{};
  header.sequence = sequence;
  header.kind = static_cast<std::uint8_t>(completed.result.kind);
  header.message_size = static_cast<std::uint32_t>(completed.result.message.size());
  header.details_size = static_cast<std::uint32_t>(completed.result.details.size());
  header.captured_size = completed.captured.size();
  if (completed.exec_time) {
    header.timed = 1;
    header.exec_seconds = completed.exec_time->seconds;
    header.exec_nanos = completed.exec_time->nanos;
  }
  if (completed.measurement) {
    header.measured = 1;
    header.median_ns = completed.measurement->median_ns;
    header.deviation_ns = completed.measurement->deviation_ns;
    header.iterations = completed.measurement->iterations;
  }
  append_raw(batch, header);
  batch += completed.result.message;
  batch += completed.result.details;
  batch += completed.captured;
}

void take_reports(std::string& bytes, std::vector<Report>& results) {
  results.clear();
  std::size_t at = 0;
  while (bytes.size() - at >= sizeof(ReportHeader)) {
    ReportHeader header;
    std::memcpy(&header, bytes.data() + at, sizeof header);
    std::size_t size =
        sizeof header + header.message_size + header.details_size + header.captured_size;
    if (bytes.size() - at < size) break;
    Report result;
    result.sequence = static_cast<std::size_t>(header.sequence);
    result.started = header.started != 0;
    result.output_so_far = header.output_so_far != 0;
    result.started_at = start_time_of(header.started_at_ns);
    result.result.kind = static_cast<ResultKind>(header.kind);
    const char* text = bytes.data() + at + sizeof header;
    result.result.message.assign(text, header.message_size);
    text += header.message_size;
    result.result.details.assign(text, header.details_size);
    text += header.details_size;
    result.captured.assign(text, header.captured_size);
    if (header.timed) result.exec_time = Duration{header.exec_seconds, header.exec_nanos};
    if (header.measured) {
      result.measurement = Measurement{header.median_ns, header.deviation_ns, header.iterations};
    }
    results.push_back(std::move(result));
    at += size;
  }
  bytes.erase(0, at);
}

namespace {

std::filesystem::path beside(const std::filesystem::path& journal, const char* suffix) {
  std::filesystem::path path = journal;
  path += suffix;
  return path;
}

}  // namespace

std::filesystem::path board_path(const std::filesystem::path& journal) {
  return beside(journal, ".board");
}

std::filesystem::path work_directory_path(const std::filesystem::path& journal) {
  return beside(journal, ".work");
}

std::filesystem::path temporary_directory_path(const std::filesystem::path& journal) {
  return beside(journal, ".tmp");
}

// A word is the start time in nanoseconds shifted left once, with the low
// bit for "ended"; zero is "never started". The steady clock counts from the
// machine's start, so a start time is never zero.
std::uint64_t board_word(BoardEntry entry) {
  if (!entry.started_at) return 0;
  // A start at 5 ns that has ended gives 11; `board_entry` turns 11 back into 5 and ended.
  return (static_cast<std::uint64_t>(nanoseconds_of(*entry.started_at)) << 1) |
         (entry.ended ? 1 : 0);
}

BoardEntry board_entry(std::uint64_t word) {
  if (word == 0) return {};
  return {start_time_of(static_cast<std::int64_t>(word >> 1)), (word & 1) != 0};
}

std::vector<BoardEntry> read_board(const std::filesystem::path& journal) {
  std::ifstream file(board_path(journal), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A file that cannot be opened yields no bytes and so an empty board; an incomplete last word is
  // ignored.
  std::vector<BoardEntry> board(bytes.size() / sizeof(std::uint64_t));
  for (std::size_t i = 0; i < board.size(); ++i) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i * sizeof word, sizeof word);
    board[i] = board_entry(word);
  }
  return board;
}

std::vector<BoardEntry> read_board(const platform::MappedWords& words) {
  std::vector<BoardEntry> board(words.size());
  for (std::size_t i = 0; i < board.size(); ++i) board[i] = board_entry(words.load(i));
  return board;
}

}  // namespace bridle::worker_protocol
