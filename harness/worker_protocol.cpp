#include "bridle/harness/worker_protocol.hpp"

#include <cstring>

namespace harness::worker_protocol {
namespace {

struct ResultHeader {
  std::uint64_t sequence;
  std::uint64_t exec_seconds;
  std::uint64_t captured_size;
  std::uint32_t exec_nanos;
  std::uint32_t message_size;
  std::uint8_t kind;
  std::uint8_t timed;
};

template <class T>
void append_raw(std::string& batch, const T& value) {
  batch.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

void append_run_command(std::string& batch, std::size_t sequence) {
  append_raw(batch, static_cast<std::uint64_t>(sequence));
}

std::vector<std::size_t> take_run_commands(std::string& bytes) {
  std::vector<std::size_t> sequences;
  std::size_t whole = bytes.size() / sizeof(std::uint64_t);
  for (std::size_t i = 0; i < whole; ++i) {
    std::uint64_t sequence;
    std::memcpy(&sequence, bytes.data() + i * sizeof sequence, sizeof sequence);
    sequences.push_back(static_cast<std::size_t>(sequence));
  }
  bytes.erase(0, whole * sizeof(std::uint64_t));
  return sequences;
}

void append_result(std::string& batch, std::size_t sequence, const CompletedCase& completed) {
  ResultHeader header{};
  header.sequence = sequence;
  header.kind = static_cast<std::uint8_t>(completed.result.kind);
  header.message_size = static_cast<std::uint32_t>(completed.result.message.size());
  header.captured_size = completed.captured.size();
  if (completed.exec_time) {
    header.timed = 1;
    header.exec_seconds = completed.exec_time->seconds;
    header.exec_nanos = completed.exec_time->nanos;
  }
  append_raw(batch, header);
  batch += completed.result.message;
  batch += completed.captured;
}

std::vector<Result> take_results(std::string& bytes) {
  std::vector<Result> results;
  std::size_t at = 0;
  while (bytes.size() - at >= sizeof(ResultHeader)) {
    ResultHeader header;
    std::memcpy(&header, bytes.data() + at, sizeof header);
    std::size_t size = sizeof header + header.message_size + header.captured_size;
    if (bytes.size() - at < size) break;
    Result result;
    result.sequence = static_cast<std::size_t>(header.sequence);
    result.result.kind = static_cast<ResultKind>(header.kind);
    const char* text = bytes.data() + at + sizeof header;
    result.result.message.assign(text, header.message_size);
    result.captured.assign(text + header.message_size, header.captured_size);
    if (header.timed) result.exec_time = Duration{header.exec_seconds, header.exec_nanos};
    results.push_back(std::move(result));
    at += size;
  }
  bytes.erase(0, at);
  return results;
}

}  // namespace harness::worker_protocol
