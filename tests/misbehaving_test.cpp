// A case that ends the process, crashes, hangs or fails on a thread of its
// own costs only its own result: it is named with what it did, every other
// case is reported exactly once, the reports stay well-formed, and nothing it
// started is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <sstream>

#include "tests/junit_schemas.hpp"
#include "tests/program_run.hpp"

namespace {

using end_to_end::run_program;
using nlohmann::json;

const std::string kSuite = MISBEHAVING_SUITE_PATH;
const std::vector<std::string> kGood = {"good_1", "good_2", "good_3", "good_4", "good_5", "good_6"};

enum class Format { pretty, json, junit };

struct Misbehaviour {
  std::string culprit;
  /// What the culprit's report says, wherever the format puts it.
  std::string text;
  /// A deadline ends it: a time-limit result rather than a failure.
  bool deadline = false;
};

std::ostream& operator<<(std::ostream& out, const Misbehaviour& row) { return out << row.culprit; }

// A memory fault in a build with the sanitizers is their report, and they
// end the process their own way: the culprit is still named, with what the
// supervisor saw.
#ifdef UNDER_SANITIZER
const std::string kSegmentationFault = "while this case ran";
#else
const std::string kSegmentationFault =
    "the process was killed by signal 11 (SIGSEGV) while this case ran";
#endif

const Misbehaviour kMisbehaviours[] = {
    {"bad_exit_0", "the case ended the process with exit status 0"},
    {"bad_quick_exit_0", "the case ended the process with exit status 0"},
    {"bad_exit_3", "the case ended the process with exit status 3"},
    {"bad_underscore_exit_0", "the case ended the process with exit status 0"},
    {"bad_null_write", kSegmentationFault},
    {"bad_stack_overflow", kSegmentationFault},
    {"bad_abort", "the process was killed by signal 6 (SIGABRT) while this case ran"},
    {"bad_terminate", "misbehaving_suite.cpp:64:13:\nthe case called std::terminate()"},
    {"bad_check_on_thread", "checked on a helper thread"},
    {"bad_check_in_async", "assertion `left == right` failed: checked in an async task"},
    {"bad_null_write_on_thread", kSegmentationFault},
    {"bad_killed_from_outside", "the process was killed by signal 9 (SIGKILL) while this case ran"},
    {"bad_crash_holding_a_child", kSegmentationFault},
    {"bad_endless_loop",
     "the case ran past its deadline of 0.5s (HARNESS_CASE_TIMEOUT) and was killed", true},
    // The copy it forked holds the worker's pipes for ten minutes.
    {"bad_crash_beside_a_forked_child", kSegmentationFault},
    {"bad_daemon", "the case ended the process with exit status 0"},
    {"bad_execs_a_sleeper",
     "the case ran past its deadline of 0.5s (HARNESS_CASE_TIMEOUT) and was killed", true},
};

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

/// A private temporary folder and a mark in the environment that every
/// process of one run inherits, to find what the run left behind.
class Leftovers {
 public:
  Leftovers() {
    std::random_device random;
    mark_ = "run-" + std::to_string(random()) + "-" + std::to_string(random());
    folder_ = std::filesystem::temp_directory_path() / ("misbehaving-" + mark_);
    std::filesystem::create_directories(folder_);
  }
  ~Leftovers() { std::filesystem::remove_all(folder_); }

  end_to_end::Environment environment() const {
    return {{"TMPDIR", folder_.string()}, {"MISBEHAVING_MARK", mark_}};
  }

  /// Processes that still carry the mark.
  std::size_t processes() const {
    std::size_t found = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::ifstream environ(entry.path() / "environ", std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(environ)), {});
      if (bytes.find("MISBEHAVING_MARK=" + mark_) != std::string::npos) ++found;
    }
    return found;
  }

  const std::filesystem::path& folder() const { return folder_; }

  std::size_t files() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder_),
                                                  std::filesystem::directory_iterator()));
  }

 private:
  std::string mark_;
  std::filesystem::path folder_;
};

end_to_end::ProgramRun run_suite(std::vector<std::string> arguments, Format format,
                                 end_to_end::Environment environment) {
  if (format != Format::pretty) {
    arguments.insert(arguments.begin(), {"-Z", "unstable-options", "--format",
                                         format == Format::json ? "json" : "junit"});
    environment.emplace_back("HARNESS_DEV_BUILD", "1");
  }
  return run_program(kSuite, std::move(arguments), std::move(environment));
}

void expect_pretty(const end_to_end::ProgramRun& run, const Misbehaviour& row) {
  for (const auto& good : kGood) EXPECT_EQ(count_of(run.out, "test " + good + " ... ok\n"), 1u);
  std::string verdict = row.deadline ? "FAILED (time limit exceeded)\n" : "FAILED\n";
  EXPECT_EQ(count_of(run.out, "test " + row.culprit + " ... " + verdict), 1u);
  if (!row.deadline) {
    EXPECT_EQ(count_of(run.out, "\n    " + row.culprit + "\n"), 1u);
  }
  EXPECT_NE(run.out.find(row.text), std::string::npos);
  EXPECT_NE(run.out.find("test result: FAILED. 6 passed; 1 failed; 0 ignored;"), std::string::npos);
}

void expect_json(const end_to_end::ProgramRun& run, const Misbehaviour& row) {
  std::map<std::string, int> starts;
  std::map<std::string, std::vector<json>> results;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    json event = json::parse(line, nullptr, false);
    ASSERT_FALSE(event.is_discarded()) << line;
    if (event["type"] != "test") continue;
    if (event["event"] == "started") {
      ++starts[event["name"]];
    } else {
      results[event["name"]].push_back(event);
    }
  }
  auto names = kGood;
  names.push_back(row.culprit);
  for (const auto& name : names) {
    EXPECT_EQ(starts[name], 1) << name;
    ASSERT_EQ(results[name].size(), 1u) << name;
  }
  for (const auto& good : kGood) EXPECT_EQ(results[good][0]["event"], "ok");
  const json& culprit = results[row.culprit][0];
  EXPECT_EQ(culprit["event"], "failed");
  if (row.deadline) {
    EXPECT_EQ(culprit["reason"], "time limit exceeded");
  }
  std::string said = culprit.value("message", "") + culprit.value("stdout", "");
  EXPECT_NE(said.find(row.text), std::string::npos) << culprit.dump();
}

void expect_junit(const end_to_end::ProgramRun& run, const Misbehaviour& row) {
  end_to_end::XmlDocument document(run.out);
  ASSERT_NE(document.document, nullptr) << run.out;
  EXPECT_TRUE(end_to_end::validates(document, "jenkins-xunit-junit-10.xsd"));
  EXPECT_TRUE(end_to_end::validates(document, "junit5-jenkins-junit.xsd"));
  for (const auto& good : kGood) {
    EXPECT_EQ(document.text_of("count(//testcase[@name='" + good + "'])"), "1") << good;
    EXPECT_EQ(document.text_of("count(//testcase[@name='" + good + "']/*)"), "0") << good;
  }
  EXPECT_EQ(document.text_of("count(//testcase[@name='" + row.culprit + "'])"), "1");
  EXPECT_EQ(document.text_of("count(//testcase[@name='" + row.culprit + "']/failure)"), "1");
  // A time-limit failure is a type, as for a critical time, without output.
  if (row.deadline) {
    EXPECT_EQ(document.text_of("//testcase[@name='" + row.culprit + "']/failure/@type"), "timeout");
    return;
  }
  std::string said = document.text_of("//testcase[@name='" + row.culprit + "']") +
                     document.text_of("//testcase[@name='" + row.culprit + "']/failure/@message");
  EXPECT_NE(said.find(row.text), std::string::npos) << run.out;
}

class Misbehaving : public ::testing::TestWithParam<Misbehaviour> {};

TEST_P(Misbehaving, CostsOnlyItsOwnResult) {
  const Misbehaviour& row = GetParam();
  for (const char* workers : {"1", "4"}) {
    for (Format format : {Format::pretty, Format::json, Format::junit}) {
      SCOPED_TRACE(std::string(workers) + " workers, format " +
                   std::to_string(static_cast<int>(format)));
      Leftovers leftovers;
      auto environment = leftovers.environment();
      if (row.deadline) environment.emplace_back("HARNESS_CASE_TIMEOUT", "0.5");
      std::vector<std::string> arguments = {"--test-threads", workers, "--exact", row.culprit};
      arguments.insert(arguments.end(), kGood.begin(), kGood.end());
      auto run = run_suite(arguments, format, environment);
      EXPECT_EQ(run.exit_code, 101) << run.out << run.err;
      switch (format) {
        case Format::pretty:
          expect_pretty(run, row);
          break;
        case Format::json:
          expect_json(run, row);
          break;
        case Format::junit:
          expect_junit(run, row);
          break;
      }
      EXPECT_EQ(leftovers.processes(), 0u);
      EXPECT_EQ(leftovers.files(), 0u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachRow, Misbehaving, ::testing::ValuesIn(kMisbehaviours),
                         [](const auto& info) { return info.param.culprit; });

// What the case printed before it ended the process is shown with the cause.
TEST(MisbehavingOutput, OutputSoFarComesWithTheCause) {
  const std::pair<std::string, std::string> rows[] = {
      {"bad_exit_0",
       "---- bad_exit_0 stdout ----\nabout to exit\n"
       "note: the case ended the process with exit status 0\n"},
#ifndef UNDER_SANITIZER
      {"bad_null_write",
       "---- bad_null_write stdout ----\nbefore the crash\nnote: " + kSegmentationFault + "\n"},
#endif
  };
  for (const auto& [culprit, section] : rows) {
    auto run = run_program(kSuite, {"--exact", culprit, "good_1"});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_NE(run.out.find(section), std::string::npos) << run.out;
  }
}

// A case killed at its deadline shows what it printed before, as a crash
// does; the worker tells it before it is killed.
TEST(MisbehavingOutput, ACaseKilledAtItsDeadlineShowsWhatItPrinted) {
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    auto run =
        run_program(kSuite, {"--test-threads", threads, "--exact", "bad_endless_loop", "good_1"},
                    {{"HARNESS_CASE_TIMEOUT", "0.5"}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_NE(run.out.find("---- bad_endless_loop stdout ----\nlooping\nthe case ran past its "
                           "deadline of 0.5s (HARNESS_CASE_TIMEOUT) and was killed\n"),
              std::string::npos)
        << run.out;
  }
}

#ifndef UNDER_SANITIZER
// A crash's backtrace starts at the line that crashed, on the case's thread
// or on a thread of its own: the signal handling above it is left out.
TEST(MisbehavingOutput, ACrashsBacktraceStartsWhereItCrashed) {
  const std::pair<std::string, std::string> rows[] = {
      {"bad_null_write",
       "stack backtrace:\n  0: bad_null_write\\(\\)\n +at [^\n]*"
       "tests/misbehaving_suite\\.cpp:57\n"},
      {"bad_null_write_on_thread",
       "stack backtrace:\n  0: [^\n]*\n +at [^\n]*"
       "tests/misbehaving_suite\\.cpp:78\n"},
  };
  for (const auto& [culprit, trace] : rows) {
    auto run = run_program(kSuite, {"--exact", culprit}, {{"HARNESS_BACKTRACE", "1"}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_TRUE(std::regex_search(run.out, std::regex(trace))) << run.out;
  }
}
#endif

// Whatever a case writes past capture (from its own thread, through printf,
// to descriptor 1) goes to standard error: the document on standard output
// stays whole.
TEST(MisbehavingOutput, WritesPastCaptureLeaveTheReportWhole) {
  for (Format format : {Format::json, Format::junit}) {
    auto run = run_suite({"--exact", "bad_prints_past_the_harness", "good_1"}, format, {});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    if (format == Format::json) {
      std::istringstream lines(run.out);
      for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(json::parse(line, nullptr, false).is_discarded()) << line;
      }
    } else {
      end_to_end::XmlDocument document(run.out);
      ASSERT_NE(document.document, nullptr) << run.out;
      EXPECT_TRUE(end_to_end::validates(document, "jenkins-xunit-junit-10.xsd"));
    }
    EXPECT_NE(run.err.find("{\"from\": \"a helper thread\"}\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("through printf\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("straight to descriptor 1\n"), std::string::npos) << run.err;
  }
}

// With --no-capture the output comes as it comes, but an event never shares
// a line with it.
TEST(MisbehavingOutput, NoCaptureKeepsEventsOnLinesOfTheirOwn) {
  auto run = run_suite(
      {"--no-capture", "--test-threads", "1", "--exact", "quiet_prints_without_line_end", "good_1"},
      Format::json, {});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::istringstream lines(run.out);
  std::vector<std::string> not_events;
  for (std::string line; std::getline(lines, line);) {
    if (json::parse(line, nullptr, false).is_discarded()) not_events.push_back(line);
  }
  EXPECT_EQ(not_events, (std::vector<std::string>{"behaving 1", "no line end"})) << run.out;
}

// A case that leaves std::cout in hex, with another precision, width and
// fill, and with badbit set, does not reach the next case: in a worker and
// in one process alike.
TEST(MisbehavingOutput, EachCaseStartsWithTheStreamsAsTheProgramDid) {
  for (const char* isolate : {"1", "0"}) {
    SCOPED_TRACE(isolate);
    auto run = run_program(kSuite,
                           {"--test-threads", "1", "--show-output", "--exact",
                            "stream_a_spoils_the_streams", "stream_b_prints_numbers"},
                           {{"HARNESS_ISOLATE", isolate}});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.out.find("---- stream_b_prints_numbers stdout ----\n255 3.14159\n"),
              std::string::npos)
        << run.out;
  }
}

// Bytes that are not UTF-8 in a name, an ignore reason or a quoted exception
// text reach the machine-readable reports as U+FFFD.
TEST(MisbehavingOutput, TextsThatAreNotUtf8KeepTheDocumentsValid) {
  auto json_run = run_suite({"odd_bytes_"}, Format::json, {});
  EXPECT_EQ(json_run.exit_code, 101);
  std::istringstream lines(json_run.out);
  std::string texts;
  for (std::string line; std::getline(lines, line);) {
    json event = json::parse(line, nullptr, false);
    ASSERT_FALSE(event.is_discarded()) << line;
    texts += event.dump() + "\n";
  }
  EXPECT_NE(texts.find("\"odd_bytes_name_\xef\xbf\xbd\""), std::string::npos) << texts;
  EXPECT_NE(texts.find("unexpected \xef\xbf\xbd"), std::string::npos) << texts;
  EXPECT_NE(texts.find("needs \xef\xbf\xbd\xef\xbf\xbd"), std::string::npos) << texts;

  auto junit_run = run_suite({"odd_bytes_"}, Format::junit, {});
  end_to_end::XmlDocument document(junit_run.out);
  ASSERT_NE(document.document, nullptr) << junit_run.out;
  EXPECT_TRUE(end_to_end::validates(document, "jenkins-xunit-junit-10.xsd"));
  EXPECT_EQ(document.text_of("count(//testcase[@name='odd_bytes_name_\xef\xbf\xbd'])"), "1");
  EXPECT_NE(document.text_of("//testcase[@name='odd_bytes_panic_text']/failure/@message")
                .find("unexpected \xef\xbf\xbd"),
            std::string::npos)
      << junit_run.out;
}

TEST(Supervision, CasesDoNotSeeTheWorkersMark) {
  auto run = run_program(kSuite, {"--exact", "quiet_worker_mark_is_gone"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
}

// A supervisor writes what its worker's reports say in batches, yet each
// batch goes out before it waits again: a case sees the report of the case
// before it on standard output while it runs.
TEST(Supervision, ReportsAreOutWhileLaterCasesRun) {
  Leftovers leftovers;
  const std::string report = leftovers.folder() / "report.txt";
  auto environment = leftovers.environment();
  environment.emplace_back("MISBEHAVING_REPORT_FILE", report);
  auto run = run_program(
      "/bin/sh",
      {"-c", "exec \"$0\" --test-threads 1 --exact good_1 quiet_sees_earlier_reports >\"$1\"",
       kSuite, report},
      environment);
  EXPECT_EQ(run.exit_code, 0) << end_to_end::file_text(report);
  EXPECT_NE(end_to_end::file_text(report).find("test quiet_sees_earlier_reports ... ok\n"),
            std::string::npos);
}

// A process that finds the worker's mark but was not started by the harness
// stops at once: taken for a supervisor, it would start workers without end.
TEST(Supervision, AWorkerMarkNotSetByAHarnessIsRefused) {
  const std::pair<std::string, std::string> rows[] = {
      {"abc", "error: HARNESS_WORKER is not as set by a harness\n"},
      {"1 /tmp/journal", "error: HARNESS_WORKER names a process that did not start this one\n"},
  };
  for (const auto& [value, message] : rows) {
    auto run = run_program(kSuite, {"--exact", "good_1"}, {{"HARNESS_WORKER", value}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, message);
  }
}

// The supervisor takes every signal that would end it: the worker and what
// it started end with it, and it ends by that signal (a shell sees 128 plus
// its number). Killed outright, it takes the worker with it all the same.
TEST(Supervision, EndingSignalsLeaveNothingBehind) {
  const std::pair<std::string, std::string> signals[] = {
      {"HUP", "129"}, {"USR1", "138"}, {"ALRM", "142"}, {"TERM", "143"}, {"KILL", "137"}};
  for (const auto& [signal, status] : signals) {
    SCOPED_TRACE(signal);
    Leftovers leftovers;
    auto environment = leftovers.environment();
    auto run = run_program("/bin/bash",
                           {"-c",
                            "set -m\n"
                            "\"$0\" --exact bad_endless_loop >/dev/null &\n"
                            "sleep 0.5\n"
                            "kill -" +
                                signal +
                                " $!\n"
                                "wait $!\n"
                                "echo \"status $?\"\n"
                                "sleep 0.2\n",
                            kSuite},
                           environment);
    EXPECT_EQ(run.out, "status " + status + "\n") << run.err;
    EXPECT_EQ(leftovers.processes(), 0u);
  }
}

TEST(CaseTimeout, RejectsWhatIsNotANumberOfSeconds) {
  for (const char* value : {"abc", "-1", "1e3", "1.5.2", " 2", "0x10", "++2"}) {
    SCOPED_TRACE(value);
    auto run = run_program(kSuite, {"--exact", "good_1"}, {{"HARNESS_CASE_TIMEOUT", value}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "error: HARNESS_CASE_TIMEOUT must be a number of seconds such as 2 or 0.5 "
              "(0: no deadline), not `" +
                  std::string(value) + "`\n");
  }
  for (const char* value : {"0", "2", "0.5", "30", "+2", ""}) {
    SCOPED_TRACE(value);
    auto run = run_program(kSuite, {"--exact", "good_1"}, {{"HARNESS_CASE_TIMEOUT", value}});
    EXPECT_EQ(run.exit_code, 0) << run.err;
  }
}

}  // namespace
