#include "runner/batch_process.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unordered_map>

#include "bridle/harness/settings/runner_environment.hpp"
#include "bridle/platform/fatal_events.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/temp_dir.hpp"

namespace bridle::runner {

namespace {

using Clock = std::chrono::steady_clock;

/// How often a report file is read for new events while the pipes are
/// quiet: a start seen late only delays a case's deadline by as much.
constexpr auto kReportPollInterval = std::chrono::milliseconds(50);

/// A pause after a small chunk of a reporter that streams on standard
/// output, so that the next gathers in the pipe: a program that flushes a
/// line at each case's start and end (GoogleTest) would otherwise wake its
/// reader twice a case, on the cores its cases need. A pipe holds far more
/// than a pause's worth of such lines; a chunk this large or larger is read
/// on at once, so that a case that floods its output is never held to a
/// pipe's worth a pause. Where the reporter writes a file, output is read
/// at once: it goes to the case the file tells of when it is read, and a
/// pause would let the file run ahead of it.
constexpr auto kGatherPause = std::chrono::milliseconds(1);
constexpr std::size_t kSmallChunk = 16 * 1024;

/// Reads a file another process appends to, from where the last read ended.
/// The file is opened afresh for each read: a C runtime's stream that has met
/// the end of a file need not see what is appended later (MinGW's, under
/// Wine, kept returning nothing), and the report would stop at a case that
/// had long ended.
class GrowingFile {
 public:
  explicit GrowingFile(std::filesystem::path path) : path_(std::move(path)) {}

  /// What was appended since the last call; empty while the file is not there.
  std::string take_new() {
    std::ifstream file(path_, std::ios::binary);
    if (!file || !file.seekg(read_)) return {};
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    read_ += static_cast<std::streamoff>(bytes.size());
    return bytes;
  }

 private:
  std::filesystem::path path_;
  std::streamoff read_ = 0;
};

/// Follows one batch process: events from its reporter, its output to the
/// case that runs as it arrives.
class BatchFollower {
 public:
  BatchFollower(std::span<const ListedCase> listing, BatchRange range,
                std::unique_ptr<ReporterReader> reader, BatchSink& sink, const BatchLimits& limits)
      : tracker_(listing, range),
        reader_(std::move(reader)),
        sink_(sink),
        limits_(limits),
        progress_(Clock::now()) {}

  /// Reporter bytes, then the events they complete.
  void reporter_bytes(std::string_view bytes) { take(reader_->feed(bytes)); }

  /// Output bytes; with `reporter_inline`, standard output also carries
  /// the reporter: each whole line is fed to it, and a line that tells of
  /// an event is the reporter's, not the case's.
  void output_bytes(std::string_view bytes, bool is_reporter_stream) {
    if (!is_reporter_stream) return capture(bytes);
    line_ += bytes;
    std::size_t start = 0;
    for (std::size_t end; (end = line_.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string_view line = std::string_view(line_).substr(start, end - start + 1);
      auto events = reader_->feed(line);
      if (events.empty()) {
        capture(line);
      } else {
        take(std::move(events));
      }
    }
    line_.erase(0, start);
  }

  /// The stream is over: what the reporter still completes.
  void end_of_stream() {
    if (!line_.empty()) {
      auto events = reader_->feed(line_);
      if (events.empty()) capture(line_);
      take(std::move(events));
      line_.clear();
    }
    take(reader_->finish());
  }

  std::optional<Clock::time_point> case_deadline() const {
    if (!limits_.case_timeout) return std::nullopt;
    return progress_ + std::chrono::duration_cast<Clock::duration>(*limits_.case_timeout);
  }

  bool any_failed() const { return any_failed_; }
  bool last_failed() const { return last_failed_; }

  /// What the process printed after its last case.
  std::string take_after_cases() { return std::exchange(between_, {}); }

  /// The process has been reaped: the case it stopped in and the rest.
  BatchReading finish(const std::string& ending, bool past_deadline) {
    BatchReading reading = tracker_.finish(reader_->running_case(), ending);
    for (auto& result : reading.results) {
      // What the process printed outside any case may tell why it stopped.
      std::string captured = std::move(captures_[result.position]) + between_;
      between_.clear();
      settle(result, std::move(captured), past_deadline);
    }
    return reading;
  }

 private:
  void capture(std::string_view bytes) {
    if (auto running = tracker_.running()) {
      captures_[*running].append(bytes);
    } else {
      between_.append(bytes);
    }
  }

  void take(std::vector<CaseEvent> events) {
    for (const auto& event : events) {
      auto step = tracker_.on_event(event);
      progress_ = Clock::now();
      if (step.started) {
        starts_[*step.started] = progress_;
        // What came between cases was the reporter's or the set-up's.
        between_.clear();
        sink_.started(*step.started);
      }
      for (auto& result : step.results)
        settle(result, std::move(captures_[result.position]), false);
    }
  }

  void settle(const CaseResult& result, std::string captured, bool past_deadline) {
    std::optional<Duration> time;
    if (auto start = starts_.find(result.position); start != starts_.end()) {
      time = Duration::from_chrono(
          std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start->second));
    }
    captures_.erase(result.position);
    last_failed_ = result.verdict == CaseVerdict::failed;
    any_failed_ = any_failed_ || last_failed_;
    sink_.settled(result, std::move(captured), time, past_deadline);
  }

  BatchTracker tracker_;
  std::unique_ptr<ReporterReader> reader_;
  BatchSink& sink_;
  const BatchLimits& limits_;
  /// When the last event came (or the process started): deadlines count
  /// from it.
  Clock::time_point progress_;
  std::string line_;
  std::string between_;
  std::unordered_map<std::size_t, std::string> captures_;
  std::unordered_map<std::size_t, Clock::time_point> starts_;
  bool any_failed_ = false;
  bool last_failed_ = false;
};

std::string signal_or_status(const platform::ProcessEnd& end) {
  if (end.signal != 0) return "it " + platform::fatal_signal_text(end.signal);
  if (!end.exit_status) return "it ended without an exit status";
  if (!end.status_means_an_exit) {
    // Windows: a code with its top bit set is the status of what ended the
    // process, an exception such as 0xC0000005, which has a name.
    if (*end.exit_status < 0) return "it " + platform::fatal_signal_text(*end.exit_status);
    return "it ended with code " + std::to_string(*end.exit_status);
  }
  return "it exited with status " + std::to_string(*end.exit_status);
}

}  // namespace

BatchSink::~BatchSink() = default;

const std::vector<std::pair<std::string, std::string>>& neutral_runner_variables() {
  static const std::vector<std::pair<std::string, std::string>> variables = {
      {"XML_OUTPUT_FILE", ""},  {"TEST_SHARD_STATUS_FILE", ""},  {"TEST_TOTAL_SHARDS", ""},
      {"TEST_SHARD_INDEX", ""}, {"TESTBRIDGE_TEST_ONLY", ""},    {"HARNESS_PARTITION", ""},
      {"GTEST_OUTPUT", ""},     {"TEST_PREMATURE_EXIT_FILE", ""}};
  return variables;
}

bool LiveChildren::add(platform::StreamedChild* child) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  children_.push_back(child);
  return true;
}

void LiveChildren::remove(platform::StreamedChild* child) {
  std::lock_guard lock(mutex_);
  std::erase(children_, child);
}

void LiveChildren::close_and_kill() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (auto* child : children_) child->kill_tree();
}

bool LiveChildren::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

bool ended_badly(const platform::ProcessEnd& end, bool any_case_failed, bool last_case_failed) {
  if (end.signal != 0 || !end.exit_status) return !last_case_failed;
  return *end.exit_status != 0 && !any_case_failed;
}

std::string ending_text(const platform::ProcessEnd& end, bool past_deadline,
                        const BatchLimits& limits) {
  if (past_deadline && limits.case_timeout) {
    return "it ran past its deadline of " +
           seconds_number_text(Duration::from_chrono(*limits.case_timeout)) + "s (" +
           std::string(limits.timeout_name) + ") and was killed";
  }
  return signal_or_status(end);
}

BatchReading run_batch_process(const ForeignProgram& program, std::span<const ListedCase> listing,
                               BatchRange range, const BatchLimits& limits, BatchSink& sink,
                               LiveChildren& live) {
  BatchFollower follower(listing, range, program.driver->reporter(), sink, limits);
  auto directory = platform::TempDir::create();
  if (!directory) {
    return follower.finish("no directory could be made for it: " + directory.error().message(),
                           false);
  }
  const auto work = directory->path() / "work";
  const auto tmp = directory->path() / "tmp";
  std::error_code ignored;
  std::filesystem::create_directory(work, ignored);
  std::filesystem::create_directory(tmp, ignored);
  const auto report = directory->path() / "report.xml";
  const auto command = program.driver->batch_command({listing, range.first, range.count},
                                                     platform::path_argument(report));
  // A CTest test's variables and arguments beneath the driver's, and its
  // working directory where it has one.
  auto environment = program.environment;
  environment.insert(environment.end(), neutral_runner_variables().begin(),
                     neutral_runner_variables().end());
  environment.emplace_back("TEST_TMPDIR", platform::path_argument(tmp));
  environment.insert(environment.end(), command.environment.begin(), command.environment.end());
  auto arguments = program.arguments;
  arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
  const std::filesystem::path start_in =
      program.working_directory.empty() ? work : std::filesystem::path(program.working_directory);
  auto child = platform::StreamedChild::start({.program = path_from_text(program.path),
                                               .arguments = std::move(arguments),
                                               .environment = std::move(environment),
                                               .time_limit = std::nullopt},
                                              start_in, true);
  if (!child) return follower.finish("it could not be started: " + child.error().message(), false);
  if (!live.add(&*child)) {
    child->finish();
    return {};
  }
  GrowingFile report_file(report);
  bool past_deadline = false;
  while (true) {
    std::optional<Clock::time_point> wake = follower.case_deadline();
    if (command.reports_to_file) {
      const auto soon = Clock::now() + kReportPollInterval;
      if (!wake || soon < *wake) wake = soon;
    }
    auto chunk = child->read(wake);
    if (!chunk) break;
    // The reporter first: a case that printed had started. A report file
    // is read as the output arrives, so output goes to the case running
    // then; of cases that end within moments of each other, the file may
    // already tell of the next, which then gets it.
    if (command.reports_to_file) follower.reporter_bytes(report_file.take_new());
    follower.output_bytes(chunk->standard_output, !command.reports_to_file);
    follower.output_bytes(chunk->standard_error, false);
    sink.flush();
    if (chunk->ended) break;
    if (!command.reports_to_file &&
        chunk->standard_output.size() + chunk->standard_error.size() < kSmallChunk)
      std::this_thread::sleep_for(kGatherPause);
    if (auto deadline = follower.case_deadline(); deadline && Clock::now() >= *deadline) {
      past_deadline = true;
      child->kill_tree();
    }
  }
  live.remove(&*child);
  const platform::ProcessEnd end = child->finish();
  if (command.reports_to_file) follower.reporter_bytes(report_file.take_new());
  follower.end_of_stream();
  const std::string ending = ending_text(end, past_deadline, limits);
  BatchReading reading = follower.finish(ending, past_deadline);
  if (reading.results.empty() && reading.rest.count == 0 && !live.closed() &&
      ended_badly(end, follower.any_failed(), follower.last_failed())) {
    reading.failed_after_cases = ending;
    if (std::string after = follower.take_after_cases(); !after.empty())
      *reading.failed_after_cases += ", having printed after its last case:\n" + after;
  }
  return reading;
}

}  // namespace bridle::runner
