/*
 * Turns commands and case reports into raw bytes and back, for two processes of the same program.
 * The append functions add fixed-size records to the caller's batch, with a report's text
 * following its header. The take functions copy out what is complete and erase it, leaving a
 * partial tail at the front so that the next read can be appended behind it. Nothing is remembered
 * between calls except what stays in that buffer.
 */
#include "bridle/harness/worker_protocol.hpp"

#include <cstring>

namespace bridle::worker_protocol {
namespace {

// The two sizes are the only framing of the text behind the header: first the message, then the
// captured output. `timed` and `measured` tell an absent optional from one that holds zeros.
struct ReportHeader {
  std::uint64_t sequence;
  double median_ns;
  double deviation_ns;
  std::uint64_t iterations;
  std::uint64_t exec_seconds;
  std::uint64_t captured_size;
  std::uint32_t exec_nanos;
  std::uint32_t message_size;
  std::uint8_t kind;
  std::uint8_t timed;
  std::uint8_t started;
  std::uint8_t measured;
};

struct CommandRecord {
  std::uint64_t sequence;
  std::uint64_t workers;
};

template <class T>
void append_raw(std::string& batch, const T& value) {
  batch.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

void append_run_command(std::string& batch, RunCommand command) {
  append_raw(batch, CommandRecord{command.sequence, command.workers});
}

std::vector<RunCommand> take_run_commands(std::string& bytes) {
  std::vector<RunCommand> commands;
  // Division rounds down: with 16-byte records, 40 bytes give two commands and 8 bytes stay.
  std::size_t whole = bytes.size() / sizeof(CommandRecord);
  for (std::size_t i = 0; i < whole; ++i) {
    CommandRecord record;
    std::memcpy(&record, bytes.data() + i * sizeof record, sizeof record);
    commands.push_back(
        {static_cast<std::size_t>(record.sequence), static_cast<std::size_t>(record.workers)});
  }
  bytes.erase(0, whole * sizeof(CommandRecord));
  return commands;
}

// Both sizes stay zero, so the header alone is the whole report.
void append_started(std::string& batch, std::size_t sequence) {
  ReportHeader header{};
  header.sequence = sequence;
  header.started = 1;
  append_raw(batch, header);
}

void append_result(std::string& batch, std::size_t sequence, const CompletedCase& completed) {
  ReportHeader header{};
  header.sequence = sequence;
  header.kind = static_cast<std::uint8_t>(completed.result.kind);
  header.message_size = static_cast<std::uint32_t>(completed.result.message.size());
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
  batch += completed.captured;
}

std::vector<Report> take_reports(std::string& bytes) {
  std::vector<Report> results;
  std::size_t at = 0;
  while (bytes.size() - at >= sizeof(ReportHeader)) {
    ReportHeader header;
    // Copied rather than cast, since a report after a text can begin at an unaligned offset.
    std::memcpy(&header, bytes.data() + at, sizeof header);
    std::size_t size = sizeof header + header.message_size + header.captured_size;
    // With a 64-byte header, a 5-byte message and 10 captured bytes, a report needs 79 bytes; at
    // 70 the loop stops and `at` still marks its start.
    if (bytes.size() - at < size) break;
    Report result;
    result.sequence = static_cast<std::size_t>(header.sequence);
    result.started = header.started != 0;
    result.result.kind = static_cast<ResultKind>(header.kind);
    const char* text = bytes.data() + at + sizeof header;
    result.result.message.assign(text, header.message_size);
    result.captured.assign(text + header.message_size, header.captured_size);
    if (header.timed) result.exec_time = Duration{header.exec_seconds, header.exec_nanos};
    if (header.measured) {
      result.measurement = Measurement{header.median_ns, header.deviation_ns, header.iterations};
    }
    results.push_back(std::move(result));
    at += size;
  }
  bytes.erase(0, at);
  return results;
}

}  // namespace bridle::worker_protocol
