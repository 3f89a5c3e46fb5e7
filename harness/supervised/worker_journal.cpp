#include "bridle/harness/supervised/worker_journal.hpp"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "bridle/harness/execution/backtrace_text.hpp"
#include "bridle/harness/execution/capture.hpp"
#include "bridle/harness/execution/case_on_thread.hpp"
#include "bridle/harness/execution/process_end.hpp"
#include "bridle/platform/append_file.hpp"
#include "bridle/platform/coverage.hpp"
#include "bridle/platform/fatal_events.hpp"
#include "bridle/platform/in_flight.hpp"
#include "bridle/platform/process.hpp"

namespace bridle::worker_journal {
namespace {

// A record is a header line, "<tag> <number> <name size> <payload size>",
// then the case name (size -1: none) and the payload. Records are written
// with one call each, from signal handlers too: nothing here allocates on
// that path.

platform::AppendFile* journal = nullptr;
/// The worker process the journal is for: a child it forks shares the
/// journal's descriptor and never speaks for the worker.
unsigned long journal_owner = 0;
/// Only the first last words count; a second crash while the first is told
/// must not overwrite them.
std::atomic<bool> last_words_told{false};

/// A record's header line in a buffer of its own, for signal handlers.
class HeaderLine {
 public:
  HeaderLine(std::string_view tag, long long number, long long name_size, long long payload_size) {
    put(tag);
    for (long long value : {number, name_size, payload_size}) {
      put(" ");
      auto [end, error] = std::to_chars(text_ + size_, text_ + sizeof text_, value);
      if (error == std::errc()) size_ = static_cast<std::size_t>(end - text_);
    }
    put("\n");
  }
  std::string_view view() const { return {text_, size_}; }

 private:
  void put(std::string_view piece) {
    for (char c : piece) {
      if (size_ < sizeof text_) text_[size_++] = c;
    }
  }
  char text_[96];
  std::size_t size_ = 0;
};

// One call for the whole record: records from several threads never mix.
void write_record(std::string_view tag, long long number, const std::string_view* name,
                  std::string_view payload) {
  if (journal == nullptr || platform::current_process_id() != journal_owner) return;
  HeaderLine header(tag, number, name ? static_cast<long long>(name->size()) : -1,
                    static_cast<long long>(payload.size()));
  journal->append({header.view(), name ? *name : std::string_view(), payload});
}

void note_path(std::string_view tag, const std::filesystem::path& path) {
  write_record(tag, 0, nullptr, platform::path_argument(path));
}

const platform::in_flight::Observer kObserver{
    [](platform::in_flight::ChildTree tree) { write_record("C+", tree, nullptr, {}); },
    [](platform::in_flight::ChildTree tree) { write_record("C-", tree, nullptr, {}); },
    [](const std::filesystem::path& path) { note_path("D+", path); },
    [](const std::filesystem::path& path) { note_path("D-", path); },
};

void tell(std::string_view tag, long long number, std::string_view payload) {
  if (platform::current_process_id() != journal_owner) return;
  if (last_words_told.exchange(true)) return;
  const CaseDescriptor* on_thread = case_on_thread();
  std::string_view name = on_thread != nullptr ? on_thread->name : std::string_view();
  write_record(tag, number, on_thread != nullptr ? &name : nullptr, payload);
}

/// What the calling thread's case has printed so far, for its last words.
std::string_view output_so_far() {
  CaptureBuffer* buffer = current_capture_buffer();
  return buffer ? buffer->view_for_last_words() : std::string_view();
}

void on_fatal_signal(int signal) {
  if (last_words_told.load()) return;
  // As unsigned: a Windows exception code does not fit a positive int.
  tell("S", static_cast<unsigned int>(signal), output_so_far());
  // Reading the stack may take locks the crash left held; it is worth the
  // risk only when asked for.
  if (backtraces_enabled()) {
    std::string trace = backtrace_text();
    write_record("B", 0, nullptr, trace);
  }
}

void on_exit(std::optional<int> status) {
  tell("X", status.value_or(-1), output_so_far());
  if (status) {
    // The rest of an exit would destroy what cases still running use; what
    // it would write that outlives the process is written here. A
    // quick_exit writes no coverage counters, nor does this.
    std::fflush(nullptr);
    platform::write_coverage_counters();
    std::_Exit(*status);
  }
}

void on_sanitizer_death() { tell("Z", 0, output_so_far()); }

void tell_uncaught_failure(std::string_view output) { tell("F", 0, output); }

struct Header {
  std::string tag;
  long long number = 0;
  long long name_size = -1;
  long long payload_size = 0;
};

}  // namespace

void start(const std::filesystem::path& path) {
  auto opened = platform::AppendFile::open(path);
  if (!opened) return;
  journal_owner = platform::current_process_id();
  journal = new platform::AppendFile(std::move(*opened));  // lives as long as the process
  platform::in_flight::observe(&kObserver);
  platform::call_on_fatal_signal(on_fatal_signal);
  platform::call_on_exit(on_exit);
  platform::call_on_sanitizer_death(on_sanitizer_death);
  send_uncaught_failures_to(tell_uncaught_failure);
}

bool started() { return journal != nullptr; }

Reading read(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Reading reading;
  std::multiset<long long> children;
  std::multiset<std::string> directories;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) break;
    Header header;
    std::string line = bytes.substr(at, end - at);
    char tag[8] = {};
    if (std::sscanf(line.c_str(), "%7s %lld %lld %lld", tag, &header.number, &header.name_size,
                    &header.payload_size) != 4) {
      break;
    }
    header.tag = tag;
    at = end + 1;
    std::size_t name_size = header.name_size < 0 ? 0 : static_cast<std::size_t>(header.name_size);
    std::size_t payload_size = static_cast<std::size_t>(header.payload_size);
    if (bytes.size() - at < name_size + payload_size) break;
    std::string name = bytes.substr(at, name_size);
    std::string payload = bytes.substr(at + name_size, payload_size);
    at += name_size + payload_size;

    if (header.tag == "C+") children.insert(header.number);
    if (header.tag == "C-") {
      if (auto found = children.find(header.number); found != children.end()) children.erase(found);
    }
    if (header.tag == "D+") directories.insert(payload);
    if (header.tag == "D-") {
      if (auto found = directories.find(payload); found != directories.end())
        directories.erase(found);
    }
    if (header.tag == "B") reading.backtrace = payload;
    if (header.tag == "S" || header.tag == "X" || header.tag == "F" || header.tag == "Z") {
      LastWords words;
      words.kind = header.tag == "S"   ? LastWords::Kind::signal
                   : header.tag == "X" ? LastWords::Kind::exit
                   : header.tag == "Z" ? LastWords::Kind::sanitizer
                                       : LastWords::Kind::failure;
      if (header.number >= 0 &&
          (words.kind == LastWords::Kind::signal || words.kind == LastWords::Kind::exit)) {
        words.number = static_cast<int>(static_cast<unsigned int>(header.number));
      }
      if (header.name_size >= 0) words.case_name = name;
      words.output = payload;
      reading.last_words = std::move(words);
    }
  }
  reading.children.assign(children.begin(), children.end());
  for (const auto& directory : directories) reading.directories.emplace_back(directory);
  return reading;
}

}  // namespace bridle::worker_journal
