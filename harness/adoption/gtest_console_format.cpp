#include "bridle/harness/adoption/gtest_console_format.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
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
                    bool multithreaded, ConsoleChoices choices)
      : output_(output), table_(table), multithreaded_(multithreaded), choices_(choices) {
    for (const RunEntry& entry : selected.run_list) {
      Suite& suite = suites_[suite_of(*entry.descriptor)];
      ++suite.entries;
      if (!entry.descriptor->ignore) ++suite.to_run;
    }
    for (const auto& [_, suite] : suites_) {
      if (suite.to_run > 0) ++suites_to_run_;
      tests_to_run_ += suite.to_run;
    }
  }

  Status on_run_start(std::size_t, std::optional<std::uint64_t> shuffle_seed) override {
    return output_.write(run_start_text(
        {choices_.filter, shuffle_seed, tests_to_run_, suites_to_run_}, choices_.style));
  }

  // With one case at a time its `[ RUN ]` line stands while it runs, as
  // GoogleTest's does: a case that hangs shows which it is.
  Status on_case_start(const CaseDescriptor& descriptor) override {
    started_[descriptor.row] = Clock::now();
    if (multithreaded_ || descriptor.ignore || choices_.style.brief) return {};
    std::string text = enter_suite(descriptor);
    text += run_line(descriptor.name, choices_.style);
    running_row_ = descriptor.row;
    return output_.write(text);
  }

  Status on_result(const CompletedCase& completed, const RunState&) override {
    const CaseDescriptor& descriptor = *completed.descriptor;
    std::string text;
    if (descriptor.ignore && completed.result.kind == ResultKind::ignored) {
      ++disabled_;
      if (!choices_.style.brief && suites_[suite_of(descriptor)].to_run > 0) {
        text = enter_suite(descriptor) + disabled_line(descriptor.name, choices_.style);
      }
    } else {
      text = case_block(completed);
    }
    text += leave_suite(descriptor);
    return output_.write(text);
  }

  std::expected<bool, platform::PlatformError> on_run_finish(const RunState& state) override {
    RunEnd end;
    end.tests = tests_to_run_;
    end.suites = suites_to_run_;
    end.passed = passed_;
    for (const auto& [row, name] : skipped_) end.skipped.push_back(name);
    for (const auto& [row, name] : failed_) end.failed.push_back(name);
    end.disabled = disabled_;
    end.disabled_ran = choices_.disabled_run;
    if (state.run_time) {
      end.elapsed_ms = static_cast<std::int64_t>(state.run_time->seconds) * 1000 +
                       state.run_time->nanos / 1000000;
    }
    if (auto done = output_.write(run_end_text(end, choices_.style)); !done) {
      return std::unexpected(done.error());
    }
    return state.failed == 0;
  }

 private:
  struct Suite {
    std::size_t entries = 0;
    std::size_t to_run = 0;
    std::size_t reported = 0;
    std::int64_t elapsed_ms = 0;
    bool started = false;
  };

  const AdoptedTest& test_of(const CaseDescriptor& descriptor) const {
    return table_.tests().at(descriptor.row);
  }

  const testing::TestSuite* suite_of(const CaseDescriptor& descriptor) const {
    return test_of(descriptor).suite;
  }

  /// The suite's first line, before the first of its cases to be shown.
  std::string enter_suite(const CaseDescriptor& descriptor) {
    const testing::TestSuite* suite = suite_of(descriptor);
    Suite& tally = suites_[suite];
    if (tally.started || choices_.style.brief) return {};
    tally.started = true;
    return suite_start_line(tally.to_run, suite->name(), text_or_none(suite->type_param()),
                            choices_.style);
  }

  /// The suite's total, once its last case is reported.
  std::string leave_suite(const CaseDescriptor& descriptor) {
    const testing::TestSuite* suite = suite_of(descriptor);
    Suite& tally = suites_[suite];
    if (++tally.reported != tally.entries || tally.to_run == 0 || choices_.style.brief) return {};
    return suite_end_line(tally.to_run, suite->name(), tally.elapsed_ms, choices_.style);
  }

  std::string case_block(const CompletedCase& completed) {
    const CaseDescriptor& descriptor = *completed.descriptor;
    const testing::TestInfo& info = *test_of(descriptor).test;
    const std::string comment =
        parameter_comment(text_or_none(info.type_param()), text_or_none(info.value_param()));
    CaseBlock block;
    block.name = descriptor.name;
    block.end = test_end(completed.result);
    block.comment = comment;
    block.printed = completed.captured;
    block.harness_says = harness_says(completed.result);
    block.file = info.file() != nullptr ? info.file() : "";
    block.line = info.line();
    auto started = started_.find(descriptor.row);
    block.elapsed_ms = elapsed_ms(
        completed, started != started_.end() ? std::optional(started->second) : std::nullopt);
    suites_[suite_of(descriptor)].elapsed_ms += block.elapsed_ms;
    switch (block.end) {
      case TestEnd::passed:
        ++passed_;
        break;
      case TestEnd::skipped:
        skipped_.emplace(descriptor.row, std::string(descriptor.name));
        break;
      case TestEnd::failed:
        failed_.emplace(descriptor.row, std::string(descriptor.name) + comment);
        break;
    }
    std::string text;
    if (!choices_.style.brief && running_row_ != descriptor.row) {
      text = enter_suite(descriptor) + run_line(descriptor.name, choices_.style);
    }
    running_row_.reset();
    return text + block_body(block, choices_.style);
  }

  ReportOutput& output_;
  const AdoptedTable& table_;
  bool multithreaded_;
  ConsoleChoices choices_;
  std::map<const testing::TestSuite*, Suite> suites_;
  std::size_t tests_to_run_ = 0;
  std::size_t suites_to_run_ = 0;
  /// The case whose `[ RUN ]` line stands (one case at a time).
  std::optional<unsigned long> running_row_;
  /// By row: when each case started.
  std::map<unsigned long, Clock::time_point> started_;
  std::size_t passed_ = 0;
  std::size_t disabled_ = 0;
  /// By row: GoogleTest lists them as registered.
  std::map<unsigned long, std::string> skipped_;
  std::map<unsigned long, std::string> failed_;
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
    choices.disabled_run = GTEST_FLAG_GET(also_run_disabled_tests);
    return make_googletest_console(console, table, selected, multithreaded, std::move(choices));
  };
}

std::unique_ptr<ReportFormat> make_googletest_console(ReportOutput& output,
                                                      const AdoptedTable& table,
                                                      const PreparedRun& selected,
                                                      bool multithreaded, ConsoleChoices choices) {
  return std::make_unique<GoogleTestConsole>(output, table, selected, multithreaded,
                                             std::move(choices));
}

}  // namespace bridle::adoption
