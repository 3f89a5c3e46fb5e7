// The check program against hostile CLIs and in odd environments: whatever
// the CLI does, the run finishes, says what happened, and leaves no process
// and no temporary directory behind.
#include "tests/hostile_cli.hpp"

#include <gtest/gtest.h>

namespace {

using end_to_end::file_text;
using end_to_end::HostileRun;
using end_to_end::run_program;

const std::string kProgram = CHECK_PROGRAM_PATH;
const std::string kMissingManifestCase = "handoff_none_when_manifest_missing_passes_through";

/// The files the script wrote whose names start with `prefix`.
std::vector<std::string> recorded_texts(const HostileRun& run, std::string_view prefix) {
  std::vector<std::string> texts;
  for (const auto& entry : std::filesystem::directory_iterator(run.record())) {
    if (entry.path().filename().string().starts_with(prefix)) {
      texts.push_back(file_text(entry.path()));
    }
  }
  return texts;
}

// Each row runs one case against the script through a shell that gives the
// program a descriptor it must not pass on (7) and few descriptors in all.
TEST(HostileCli, EveryMisbehaviourEndsItsCaseAndLeavesNothing) {
  struct Row {
    std::string mode;
    end_to_end::Environment extra;
    int exit_code;
    std::string expected_out;
    std::size_t processes;
  };
  const std::string cli = HOSTILE_CLI_PATH;
  const Row rows[] = {
      {"grandchild", {}, 0, "test " + kMissingManifestCase + " ... ok\n", 2},
      {"hang",
       {{"HANDOFF_CLI_TIMEOUT", "1"}},
       101,
       "failed to run zem list: `" + cli +
           " list` did not finish within 1 s and was killed; got stderr='so far on stderr\n' "
           "stdout='so far on stdout\n'\n",
       1},
      {"unremovable", {}, 0, "test " + kMissingManifestCase + " ... ok\n", 1},
      {"fds", {}, 101, "test " + kMissingManifestCase + " ... FAILED\n", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    HostileRun run;
    auto environment = run.environment(row.mode);
    environment.insert(environment.end(), row.extra.begin(), row.extra.end());
    auto result = run_program(
        "/bin/bash",
        {"-c", "ulimit -n 256; exec 7</dev/null; exec \"$0\" --exact " + kMissingManifestCase,
         end_to_end::check_program_against_script()},
        environment);
    EXPECT_EQ(result.exit_code, row.exit_code) << result.out << result.err;
    EXPECT_NE(result.out.find(row.expected_out), std::string::npos) << result.out;
    EXPECT_EQ(run.recorded_processes(), row.processes);
    EXPECT_EQ(run.living_processes(), std::vector<std::string>{});
    EXPECT_EQ(run.leftover_directories(), std::vector<std::string>{});
  }
}

// Only the standard descriptors reach the CLI; the last one listed is the
// one the listing itself reads through.
TEST(HostileCli, SeesOnlyTheStandardDescriptors) {
  HostileRun run;
  run_program("/bin/bash",
              {"-c", "exec 7</dev/null 9>/dev/null; exec \"$0\" --exact " + kMissingManifestCase,
               end_to_end::check_program_against_script()},
              run.environment("fds"));
  EXPECT_EQ(recorded_texts(run, "fds-"), std::vector<std::string>{"0\n1\n2\n3\n"});
}

// A CLI that forwards with one exec of the copy just written, as a real one
// does, never meets a copy still open for writing in another worker's child.
TEST(HostileCli, ExecOfTheFreshCopyAlwaysSucceeds) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    HostileRun run;
    auto result = run_program(end_to_end::check_program_against_script(), {"--test-threads", "15"},
                              run.environment("exec-copy"));
    ASSERT_NE(result.out.find("test trampoline_forwards_to_new_binary ... ok\n"), std::string::npos)
        << "attempt " << attempt << "\n"
        << result.out;
  }
}

TEST(OddEnvironment, SmallStackSizesAreRaisedToTheFloor) {
  for (const char* size : {"0", "1", "16384", "65536"}) {
    SCOPED_TRACE(size);
    auto run = run_program(kProgram, {}, {{"HARNESS_STACK_SIZE", size}});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("test result: ok. 15 passed; 0 failed;"), std::string::npos);
  }
}

// The sandbox paths reach the CLI byte for byte. Only the manifest, which is
// JSON text, cannot name a folder whose name is not text: the two cases that
// need the manifest to name their install folder fail, and say so.
TEST(OddEnvironment, TemporaryFolderWhoseNameIsNotText) {
  HostileRun run;
  auto folder = run.temporary() / "bad\xFF\xFE";
  std::filesystem::create_directory(folder);
  auto result = run_program(kProgram, {"--test-threads", "1"}, {{"TMPDIR", folder.string()}});
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_NE(result.out.find("test result: FAILED. 13 passed; 2 failed;"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("failures:\n    trampoline_forwards_to_new_binary\n    "
                            "under_wrapper_env_causes_exit_2_and_defer_tag\n"),
            std::string::npos)
      << result.out;
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(OddEnvironment, EmptyTemporaryFolderVariableMeansUnset) {
  auto run = run_program(kProgram, {"extract", "handoff_none"}, {{"TMPDIR", ""}});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("test result: ok. 7 passed; 0 failed;"), std::string::npos) << run.out;
}

// A standard stream closed at start stays closed: nothing the program opens
// takes its descriptor, and a report that cannot be written fails the run.
TEST(OddEnvironment, ClosedStandardDescriptors) {
  const std::string io_error =
      "error: io error when listing tests: os error 9 (system): Bad "
      "file descriptor\n";
  const std::string log_lines = "ok extract_from_missing_plugin\nok extract_from_valid_manifest\n";
  struct Row {
    std::string closing;
    int exit_code;
    std::string err;
    std::string log;
  };
  const Row rows[] = {
      {"0<&-", 0, "", log_lines},
      {">&-", 101, io_error, ""},
      {"2>&-", 0, "", log_lines},
  };
  for (const Row& row : rows) {
    for (bool with_log : {false, true}) {
      SCOPED_TRACE(row.closing + (with_log ? " with a log file" : ""));
      HostileRun run;
      auto log = run.temporary() / "run.log";
      std::string arguments = "--test-threads 1 extract";
      if (with_log) arguments = "--logfile " + log.string() + " " + arguments;
      auto result =
          run_program("/bin/sh", {"-c", "exec \"$0\" " + arguments + " " + row.closing, kProgram});
      EXPECT_EQ(result.exit_code, row.exit_code) << result.out << result.err;
      EXPECT_EQ(result.err, row.err);
      if (row.exit_code == 0) {
        EXPECT_NE(result.out.find("test result: ok. 2 passed;"), std::string::npos) << result.out;
      }
      if (with_log) {
        EXPECT_EQ(file_text(log), row.log);
      }
    }
  }
}

TEST(OddEnvironment, ClosedStandardOutputFailsEveryForm) {
  const std::string io_error =
      "error: io error when listing tests: os error 9 (system): Bad "
      "file descriptor\n";
  const std::string forms[] = {
      "--help",
      "--list",
      "--list --format terse",
      "-Z unstable-options --list --format json",
      "extract --format terse",
      "-Z unstable-options extract --format json",
      "-Z unstable-options extract --format junit",
  };
  for (const std::string& form : forms) {
    SCOPED_TRACE(form);
    auto result = run_program("/bin/sh", {"-c", "exec \"$0\" " + form + " >&-", kProgram},
                              {{"HARNESS_DEV_BUILD", "1"}});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.err, io_error);
  }
}

}  // namespace
