#include "bridle/harness/adoption/gtest_console_format.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "bridle/harness/adoption/gtest_record.hpp"
#include "bridle/platform/terminal.hpp"

namespace bridle::adoption {
namespace {

std::optional<std::string_view> text_or_none(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string_view(text);
}

using Clock = std::chrono::steady_clock;

std::int64_t whole_ms(const Duration& duration) {
  return static_cast<std::int64_t>(duration.seconds) * 1000 + duration.nanos / 1000000;
}

/// GoogleTest's time of a test: its own where it recorded one (a run that
/// writes a document), else the harness's, else, for a case whose process
/// ended under it, the time since it started.
std::int64_t elapsed_ms(const CompletedCase& completed, std::optional<Clock::time_point> started) {
  if (auto record = decode_record(completed.result.details)) return record->elapsed_ms;
  if (const auto& time = completed.exec_time) return whole_ms(*time);
  if (!started) return 0;
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *started).count();
}

TestEnd test_end(const CaseResult& result) {
  if (result.is_failure()) return TestEnd::failed;
  return result.kind == ResultKind::ignored ? TestEnd::skipped : TestEnd::passed;
}

/// What the harness adds to a failed case's block: the end GoogleTest
/// never saw (the process crashed or exited). A case past its deadline has
/// the supervisor's line in its output already; a failure GoogleTest
/// recorded was printed where it happened.
std::string_view harness_says(const CaseResult& result) {
  return result.kind == ResultKind::failed_with_message ? std::string_view(result.message)
                                                        : std::string_view();
}

class GoogleTestConsole final : public ReportFormat {
 public:
  GoogleTestConsole(ReportOutput& output, const AdoptedTable& table, const PreparedRun& selected,
                    bool live_output, std::uint64_t rounds, ConsoleChoices choices)
      : output_(output),
        table_(table),
        live_output_(live_output),
        rounds_(rounds),
        choices_(std::move(choices)),
        per_round_(selected.run_list.size()) {
    for (const RunEntry& entry : selected.run_list) {
      entries_.push_back(entry.descriptor);
      SuiteCounts& counts = counts_[suite_of(*entry.descriptor)];
      ++counts.entries;
      if (!entry.descriptor->ignore) ++counts.to_run;
    }
    for (const auto& [_, counts] : counts_) {
      if (counts.to_run > 0) ++suites_to_run_;
      tests_to_run_ += counts.to_run;
    }
  }

  Status on_run_start(std::size_t, std::optional<std::uint64_t> shuffle_seed) override {
    shuffle_seed_ = shuffle_seed;
    return output_.write(round_start_text());
  }

  // Where what the case prints goes out as it comes, its `[ RUN ]` line
  // comes first, as GoogleTest's does.
  Status on_case_start(const CaseDescriptor& descriptor) override {
    started_[descriptor.row] = Clock::now();
    if (!live_output_ || descriptor.ignore || choices_.style.brief) return {};
    std::string text = enter_suite(descriptor);
    text += run_line(name_of(descriptor), choices_.style);
    running_row_ = descriptor.row;
    return output_.write(text);
  }

  Status on_result(const CompletedCase& completed, const RunState&) override {
    const CaseDescriptor& descriptor = *completed.descriptor;
    round_.reported_rows.insert(descriptor.row);
    std::string text;
    if (descriptor.ignore && completed.result.kind == ResultKind::ignored) {
      ++round_.disabled;
      if (!choices_.style.brief && counts_[suite_of(descriptor)].to_run > 0) {
        text = enter_suite(descriptor) + disabled_line(name_of(descriptor), choices_.style);
      }
    } else {
      text = case_block(completed);
    }
    text += leave_suite(descriptor);
    // A round that ends with more to come is summed up, and the next begins.
    if (++round_.reported == per_round_ && round_number_ < rounds_) {
      text += run_end_text(round_end(false), choices_.style);
      ++round_number_;
      round_ = {};
      text += round_start_text();
    }
    return output_.write(text);
  }

  // A failed try of a case that runs again (HARNESS_RETRIES) is a block
  // of its own, as a repeated test's runs are; only the last try counts.
  Status on_retry(const CompletedCase& failed_try, const RunState&) override {
    std::string comment;
    return output_.write(block_text(*failed_try.descriptor, block_of(failed_try, comment)));
  }

  Status on_retry_start(const CaseDescriptor& descriptor) override {
    return on_case_start(descriptor);
  }

  std::expected<bool, platform::PlatformError> on_run_finish(const RunState& state) override {
    std::string text;
    if (choices_.fail_fast) text = skipped_after_failure();
    text += run_end_text(round_end(true), choices_.style);
    if (auto done = output_.write(text); !done) {
      return std::unexpected(done.error());
    }
    return state.failed == 0;
  }

 private:
  /// What the selection holds of a suite, in every round.
  struct SuiteCounts {
    std::size_t entries = 0;
    std::size_t to_run = 0;
  };

  /// What a round has reported of a suite.
  struct SuiteProgress {
    std::size_t reported = 0;
    std::int64_t elapsed_ms = 0;
    bool started = false;
  };

  /// What one round (one run of the list, --gtest_repeat) has reported.
  struct Round {
    Clock::time_point started = Clock::now();
    std::size_t reported = 0;
    std::size_t passed = 0;
    std::size_t disabled = 0;
    /// By row: GoogleTest lists them as registered.
    std::map<unsigned long, std::string> skipped;
    std::map<unsigned long, std::string> failed;
    std::map<const testing::TestSuite*, SuiteProgress> suites;
    std::set<unsigned long> reported_rows;
  };

  /// The tests of the round a failure left unstarted under
  /// --gtest_fail_fast, each told as GoogleTest tells a test it skips
  /// after a failure (a disabled one not at all).
  std::string skipped_after_failure() {
    std::string text;
    for (const CaseDescriptor* descriptor : entries_) {
      if (round_.reported_rows.contains(descriptor->row)) continue;
      if (!descriptor->ignore) {
        const testing::TestInfo& info = *test_of(*descriptor).test;
        const std::string_view name = name_of(*descriptor);
        text += enter_suite(*descriptor);
        text += skipped_after_failure_block(name, info.file() != nullptr ? info.file() : "",
                                            info.line(), choices_.style);
        round_.skipped.emplace(descriptor->row, std::string(name));
      }
      text += leave_suite(*descriptor);
    }
    return text;
  }

  const AdoptedTest& test_of(const CaseDescriptor& descriptor) const {
    return table_.tests().at(descriptor.row);
  }

  const testing::TestSuite* suite_of(const CaseDescriptor& descriptor) const {
    return test_of(descriptor).suite;
  }

  /// GoogleTest's name of the test, whichever round reports it.
  std::string_view name_of(const CaseDescriptor& descriptor) const {
    return table_.cases().at(descriptor.row).name;
  }

  std::string round_start_text() const {
    RunStart start;
    if (rounds_ != 1) start.repeated_round = round_number_;
    start.sets_up_environments = round_number_ == 1;
    start.filter = choices_.filter;
    start.shard_total = choices_.shard_total;
    start.shard_index = choices_.shard_index;
    start.shuffle_seed = shuffle_seed_;
    start.tests = tests_to_run_;
    start.suites = suites_to_run_;
    return run_start_text(start, choices_.style);
  }

  RunEnd round_end(bool last) const {
    RunEnd end;
    end.tests = tests_to_run_;
    end.suites = suites_to_run_;
    end.passed = round_.passed;
    for (const auto& [row, name] : round_.skipped) end.skipped.push_back(name);
    for (const auto& [row, name] : round_.failed) end.failed.push_back(name);
    end.disabled = round_.disabled;
    end.disabled_ran = choices_.disabled_run;
    end.elapsed_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - round_.started)
            .count();
    end.tears_down_environments = last;
    return end;
  }

  /// The suite's first line, before the first of its cases to be shown.
  std::string enter_suite(const CaseDescriptor& descriptor) {
    const testing::TestSuite* suite = suite_of(descriptor);
    SuiteProgress& progress = round_.suites[suite];
    if (progress.started || choices_.style.brief) return {};
    progress.started = true;
    return suite_start_line(counts_[suite].to_run, suite->name(), text_or_none(suite->type_param()),
                            choices_.style);
  }

  /// The suite's total, once its last case is reported.
  std::string leave_suite(const CaseDescriptor& descriptor) {
    const testing::TestSuite* suite = suite_of(descriptor);
    const SuiteCounts& counts = counts_[suite];
    SuiteProgress& progress = round_.suites[suite];
    if (++progress.reported != counts.entries || counts.to_run == 0 || choices_.style.brief) {
      return {};
    }
    return suite_end_line(counts.to_run, suite->name(), progress.elapsed_ms, choices_.style);
  }

  /// The block of a case's try; `comment` holds its parameters' comment,
  /// which the block views.
  CaseBlock block_of(const CompletedCase& completed, std::string& comment) {
    const CaseDescriptor& descriptor = *completed.descriptor;
    const testing::TestInfo& info = *test_of(descriptor).test;
    comment = parameter_comment(text_or_none(info.type_param()), text_or_none(info.value_param()));
    CaseBlock block;
    block.name = name_of(descriptor);
    block.end = test_end(completed.result);
    block.comment = comment;
    block.printed = completed.captured;
    block.harness_says = harness_says(completed.result);
    block.file = info.file() != nullptr ? info.file() : "";
    block.line = info.line();
    auto started = started_.find(descriptor.row);
    block.elapsed_ms = elapsed_ms(
        completed, started != started_.end() ? std::optional(started->second) : std::nullopt);
    return block;
  }

  /// A block whole: its `[ RUN ]` line unless that stands already, then
  /// its body.
  std::string block_text(const CaseDescriptor& descriptor, const CaseBlock& block) {
    std::string text;
    if (!choices_.style.brief && running_row_ != descriptor.row) {
      text = enter_suite(descriptor) + run_line(block.name, choices_.style);
    }
    running_row_.reset();
    return text + block_body(block, choices_.style);
  }

  /// A case's final block, counted for its suite and the summary.
  std::string case_block(const CompletedCase& completed) {
    const CaseDescriptor& descriptor = *completed.descriptor;
    std::string comment;
    const CaseBlock block = block_of(completed, comment);
    round_.suites[suite_of(descriptor)].elapsed_ms += block.elapsed_ms;
    switch (block.end) {
      case TestEnd::passed:
        ++round_.passed;
        break;
      case TestEnd::skipped:
        round_.skipped.emplace(descriptor.row, std::string(block.name));
        break;
      case TestEnd::failed:
        round_.failed.emplace(descriptor.row, std::string(block.name) + comment);
        break;
    }
    return block_text(descriptor, block);
  }

  ReportOutput& output_;
  const AdoptedTable& table_;
  bool live_output_;
  std::uint64_t rounds_;
  ConsoleChoices choices_;
  std::size_t per_round_;
  /// The selection's cases, in the order they start.
  std::vector<const CaseDescriptor*> entries_;
  std::map<const testing::TestSuite*, SuiteCounts> counts_;
  std::size_t tests_to_run_ = 0;
  std::size_t suites_to_run_ = 0;
  std::optional<std::uint64_t> shuffle_seed_;
  std::uint64_t round_number_ = 1;
  Round round_;
  /// The case whose `[ RUN ]` line stands (one case at a time).
  std::optional<unsigned long> running_row_;
  /// By row: when each case last started.
  std::map<unsigned long, Clock::time_point> started_;
};

bool colour_on(const Settings& settings) {
  switch (settings.color) {
    case ColorChoice::always:
      return true;
    case ColorChoice::never:
      return false;
    case ColorChoice::automatic:
      break;
  }
  const char* term = std::getenv("TERM");
  return googletest_colours("auto", platform::is_terminal(platform::StdStream::output),
                            text_or_none(term));
}

}  // namespace

ConsoleFormatMaker googletest_console(const AdoptedTable& table) {
  return [&table](const Settings& settings, ReportOutput& console, const PreparedRun& selected,
                  bool multithreaded) {
    ConsoleChoices choices;
    choices.style.colour = colour_on(settings);
    choices.style.print_time = GTEST_FLAG_GET(print_time);
    choices.style.brief = GTEST_FLAG_GET(brief);
    choices.filter = GTEST_FLAG_GET(filter);
    if (const char* total = std::getenv("GTEST_TOTAL_SHARDS")) choices.shard_total = total;
    if (const char* index = std::getenv("GTEST_SHARD_INDEX")) choices.shard_index = index;
    choices.disabled_run = GTEST_FLAG_GET(also_run_disabled_tests);
    choices.fail_fast = settings.fail_fast;
    return make_googletest_console(console, table, selected, settings.no_capture && !multithreaded,
                                   settings.repetition.repeat, std::move(choices));
  };
}

std::unique_ptr<ReportFormat> make_googletest_console(ReportOutput& output,
                                                      const AdoptedTable& table,
                                                      const PreparedRun& selected, bool live_output,
                                                      std::uint64_t rounds,
                                                      ConsoleChoices choices) {
  return std::make_unique<GoogleTestConsole>(output, table, selected, live_output, rounds,
                                             std::move(choices));
}

}  // namespace bridle::adoption
