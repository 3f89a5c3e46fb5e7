// The check program built against faulty copies of the stand-in CLI: each
// broken promise fails its cases with their exact failure texts.
#include <gtest/gtest.h>

#include <regex>

#include "bridle/platform/temp_dir.hpp"
#include "tests/program_run.hpp"

namespace {

using end_to_end::run_program;

// The fault's name is the tail of the executable's name, so each fault used below needs a check
// program built under that name: "no_defer" gives handoff_integration_against_no_defer.
std::string against(std::string_view fault) {
  return std::string(CHECK_PROGRAMS_DIR) + "/handoff_integration_against_" + std::string(fault);
}

/// The captured abort report of a failed case, as the failures section shows it.

void expect_failure(const end_to_end::ProgramRun& run, std::string_view name,
                    const std::string& text_pattern) {
  // The name goes into the pattern unescaped, which works because case names are plain
  // identifiers. text_pattern is itself a regular expression, so callers escape literal dots and
  // parentheses. The closing newline keeps a longer message from matching as a prefix.
  std::regex block(
      "---- " + std::string(name) + " stdout ----\n\nthread '" + std::string(name) +
      "' \\(TID\\) panicked at handoff_integration/handoff_integration\\.cpp:[0-9]+:[0-9]+:\n" +
      text_pattern + "\n");
  // A search, not a full match, since the block is only one part of the output. EXPECT lets the
  // caller go on to check its other cases after a mismatch.
  EXPECT_TRUE(std::regex_search(run.out, block))
      << "expected a failure of " << name << " matching\n"
      << text_pattern << "\nin\n"
      << run.out;
}

TEST(FaultyCli, StrayHandoffMarkerFailsThePassThroughCases) {
  // Without --exact the argument selects by part of the name, which brings in the five
  // handoff_none cases counted at the end.
  auto run = run_program(against("handoff_marker"), {"handoff_none"});
  EXPECT_EQ(run.exit_code, 101);
  // The marker ends in its own newline and expect_failure adds another, so the report must show an
  // empty line after it.
  const std::string marker = "HANDOFF: looking for a newer copy\nNo zems\\.\n";
  expect_failure(run, "handoff_none_when_manifest_missing_passes_through",
                 "no HANDOFF marker expected with missing manifest, got: " + marker);
  expect_failure(run, "handoff_none_when_manifest_malformed_passes_through",
                 "no HANDOFF marker expected with malformed manifest, got: " + marker);
  expect_failure(run, "handoff_none_when_pexa_dorlin_missing",
                 "no HANDOFF marker expected with missing pexa@dorlin, got: " + marker);
  expect_failure(run, "handoff_none_when_installpath_has_no_binary",
                 "no HANDOFF marker expected when installPath has no zem\\.exe, got: " + marker);
  // Only the full trampoline marker fails the same-binary case.
  EXPECT_NE(run.out.find("test handoff_none_when_installpath_points_to_same_binary ... ok\n"),
            std::string::npos);
  EXPECT_NE(run.out.find("test result: FAILED. 1 passed; 4 failed;"), std::string::npos);
}

TEST(FaultyCli, MissingTrampolineFailsTheForwardingCase) {
  auto run =
      run_program(against("no_trampoline"), {"--exact", "trampoline_forwards_to_new_binary"});
  EXPECT_EQ(run.exit_code, 101);
  // The empty stderr shows that no marker was printed, and the stdout text shows that the old
  // binary answered itself. Only the directory before /faulty/ is left open, as it depends on the
  // build.
  expect_failure(run, "trampoline_forwards_to_new_binary",
                 "expected 'HANDOFF: trampoline ->' marker proving exec happened; got stderr='' "
                 "stdout='zem 0\\.4\\.0-standin at [^\n]*/faulty/no_trampoline/zem\\.exe\n'");
}

TEST(FaultyCli, IgnoredGuardFailsTheLoopGuardCase) {
  auto run =
      run_program(against("ignores_guard"), {"--exact", "trampoline_guard_breaks_infinite_loop"});
  EXPECT_EQ(run.exit_code, 101);
  expect_failure(run, "trampoline_guard_breaks_infinite_loop",
                 "HANDOFF marker must not appear when guard is set, got stderr: "
                 "HANDOFF: trampoline -> [^\n]*/zem\\.exe\n");
}

TEST(FaultyCli, MissingBypassFailsTheHandoffChildCases) {
  // The shared prefix selects both cases that rely on the bypass.
  auto run = run_program(against("no_bypass"), {"handoff_child"});
  EXPECT_EQ(run.exit_code, 101);
  expect_failure(run, "handoff_child_env_bypasses_duplicate_guard",
                 "with ZEM_HANDOFF_CHILD=1, DUPLICATE must NOT appear; got: "
                 "DUPLICATE: listener dup-bypass-test already runs as pid [0-9]+\n");
  // The assertion demands unequal values, so both sides read 1 when it fails. The first of the two
  // newlines belongs to the captured stderr, the second to the message.
  expect_failure(
      run, "handoff_child_does_not_wipe_inbox",
      "assertion `left != right` failed: exit code must not be 1 \u2014 bypass may have failed; "
      "stderr: DUPLICATE: listener inbox-preserve-test already runs as pid [0-9]+\n\n"
      "  left: 1\n right: 1");
}

TEST(FaultyCli, WipedInboxFailsTheInboxCase) {
  // This case also fails without the bypass, but there at its exit code check; here the text must
  // be that of the lost file.
  auto run = run_program(against("wipes_inbox"), {"--exact", "handoff_child_does_not_wipe_inbox"});
  EXPECT_EQ(run.exit_code, 101);
  expect_failure(run, "handoff_child_does_not_wipe_inbox",
                 "inbox/foo\\.msg must survive handoff child spawn \\(no --setup in argv\\)");
}

TEST(FaultyCli, RelayInsteadOfDeferFailsTheWrapperCase) {
  auto run = run_program(against("no_defer"), {"under_wrapper"});
  EXPECT_EQ(run.exit_code, 101);
  // The relay ends with 0 where 2 is demanded, and its stderr carries the relay line instead of a
  // defer tag.
  expect_failure(run, "under_wrapper_env_causes_exit_2_and_defer_tag",
                 "assertion `left == right` failed: exit code must be 2 for HANDOFF_DEFER; "
                 "stderr='HANDOFF:under-wrap-defer-test target=[^\n]*/zem\\.exe\n' stdout=''\n"
                 "  left: 0\n right: 2");
  // The fault must not spread: the wrapper case without a handoff still passes.
  EXPECT_NE(run.out.find("test under_wrapper_env_without_handoff_polls_normally ... ok\n"),
            std::string::npos);
}

// A CLI that cannot be started aborts each run with its context message.
TEST(FaultyCli, MissingCliAbortsWithTheRunsContext) {
  // The check program itself starts and reports; it is the CLI it launches that cannot be started.
  auto run = run_program(against("missing"),
                         {"--exact", "handoff_none_when_manifest_missing_passes_through"});
  EXPECT_EQ(run.exit_code, 101);
  expect_failure(run, "handoff_none_when_manifest_missing_passes_through",
                 "failed to run zem list: posix_spawn: No such file or directory");
}

}  // namespace

namespace {

// Whether the cases pass or fail, nothing they created stays behind.
TEST(TemporaryDirectories, NothingIsLeftAfterARun) {
  // One program without a named fault and two with failing cases, so cleanup is checked on both
  // ways out.
  for (std::string program : {std::string(CHECK_PROGRAMS_DIR) + "/handoff_integration",
                              against("no_bypass"), against("no_defer")}) {
    // A fresh directory per program, so leftovers are blamed on the right one. ASSERT, because tmp
    // is dereferenced next.
    auto tmp = bridle::platform::TempDir::create();
    ASSERT_TRUE(tmp);
    auto run = run_program(program, {}, {{"TMPDIR", tmp->path().string()}});
    // Without a summary line the run may have ended early, and an empty directory would prove
    // nothing.
    EXPECT_NE(run.out.find("test result:"), std::string::npos) << program;
    EXPECT_TRUE(std::filesystem::is_empty(tmp->path())) << program;
  }
}

}  // namespace
