// The check cases, each passing by returning and failing by aborting at its
// first failed check, and their table, which records where each case's name
// stands in this file.
#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "bridle/harness/case_definition.hpp"
#include "bridle/harness/check.hpp"
#include "bridle/harness/text/utf8.hpp"
#include "handoff/handoff.hpp"
#include "handoff_integration/check_case_table.hpp"
#include "handoff_integration/cli_run.hpp"
#include "handoff_integration/fixtures.hpp"

// A case's name stands in column 6, as it did when each case was a plain
// `void name()`.
#define CASE(name) BRIDLE_DEFINE_TABLE_CASE(name, "CASE(")

namespace handoff_integration {

using bridle::check;
using bridle::check_eq;
using bridle::check_ne;
using bridle::decode_utf8_lossy;
using bridle::fail;
namespace fs = std::filesystem;

namespace {

bool contains(std::string_view text, std::string_view marker) {
  return text.find(marker) != std::string_view::npos;
}

/// The poll arguments: "poll", the id, "listen", "--once", then "--psyche"
/// for the wrapper cases, then the pulse interval.
CliCommand& poll_arguments(CliCommand& command, std::string_view id, bool psyche,
                           std::string_view interval) {
  // Appends to the caller's command and returns a reference to it, so the command must be a named
  // object. For the id "x" with psyche set and interval "5" the CLI gets: poll x listen --once
  // --psyche --pulse-interval 5.
  command.arg("poll").arg(std::string(id)).arg("listen").arg("--once");
  if (psyche) command.arg("--psyche");
  return command.arg("--pulse-interval").arg(std::string(interval));
}

// Turns a parse exception into a failed case carrying the parser's message. No value is returned
// after the catch, so this relies on fail not returning.
nlohmann::json parse_manifest(std::string_view text) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    bridle::fail(std::string(kUnexpectedError) + error.what());
  }
}

}  // namespace

// ---- Direct function checks ----

CASE(extract_from_valid_manifest) {
  auto manifest = parse_manifest(
      R"({"version":2,"plugins":{"pexa@dorlin":[{"installPath":"/path/to/pexa","version":"1.8.5"}]}})");
  auto install_path = handoff::extract_install_path(manifest);
  // The expected side is an optional holding a value, so an empty result fails here just as a
  // wrong path does.
  check_eq(install_path, std::optional<std::string_view>("/path/to/pexa"));
}

CASE(extract_from_missing_plugin) {
  // The manifest has an entry with an installPath, but under another plugin's key, so taking
  // whichever entry comes first would give "/x" and fail.
  auto manifest = parse_manifest(R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})");
  auto install_path = handoff::extract_install_path(manifest);
  check_eq(install_path, std::optional<std::string_view>());
}

CASE(is_same_file_literal_path_equality) {
  // Nothing here creates this file, so equal paths have to be enough for a true answer, without
  // the file being found.
  std::filesystem::path p = "/some/path/zem.exe";
  check(handoff::is_same_file(p, p), "handoff::is_same_file(&p, &p)");
}

CASE(is_same_file_nonexistent_pair_returns_false) {
  // Both paths end in zem.exe and neither file is created, so neither an equal file name nor two
  // failed lookups may count as the same file.
  std::filesystem::path a = "/nonexistent/a/zem.exe";
  std::filesystem::path b = "/nonexistent/b/zem.exe";
  check(!handoff::is_same_file(a, b), "!handoff::is_same_file(&a, &b)");
}

// ---- Pass-through checks ----

CASE(handoff_none_when_manifest_missing_passes_through) {
  auto home = make_sandbox_home(std::nullopt);
  // The temporary command lives until the end of this full expression, and run_cli has finished
  // the run by then.
  auto run = run_cli(CliCommand(home.path()).arg("list"), "failed to run zem list");
  check_eq(run.exit_code, 0);
  auto stderr_text = decode_utf8_lossy(run.stderr_bytes);
  if (contains(stderr_text, "trampoline"))
    fail("no trampoline output expected with missing manifest, got: " + stderr_text);
  if (contains(stderr_text, "HANDOFF:"))
    fail("no HANDOFF marker expected with missing manifest, got: " + stderr_text);
  // The absent markers alone would also fit a CLI that did nothing. This text shows that the list
  // command itself ran.
  if (!contains(stderr_text, "No zems."))
    fail("expected 'No zems.' in stderr, got: " + stderr_text);
}

CASE(handoff_none_when_manifest_malformed_passes_through) {
  // The manifest file exists but does not parse, and the run still has to end with exit code 0, as
  // with no manifest at all.
  auto home = make_sandbox_home("NOT JSON");
  auto run = run_cli(CliCommand(home.path()).arg("list"), "failed to run zem list");
  check_eq(run.exit_code, 0);
  auto stderr_text = decode_utf8_lossy(run.stderr_bytes);
  if (contains(stderr_text, "trampoline"))
    fail("malformed manifest must not produce trampoline output, got: " + stderr_text);
  if (contains(stderr_text, "HANDOFF:"))
    fail("no HANDOFF marker expected with malformed manifest, got: " + stderr_text);
}

CASE(handoff_none_when_pexa_dorlin_missing) {
  // This manifest parses but has no "pexa@dorlin" entry, so the lookup has to come back empty and
  // not fail the run.
  auto home = make_sandbox_home(R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})");
  auto run = run_cli(CliCommand(home.path()).arg("list"), "failed to run zem list");
  check_eq(run.exit_code, 0);
  auto stderr_text = decode_utf8_lossy(run.stderr_bytes);
  if (contains(stderr_text, "HANDOFF:"))
    fail("no HANDOFF marker expected with missing pexa@dorlin, got: " + stderr_text);
}

CASE(handoff_none_when_installpath_has_no_binary) {
  // The home is made without a manifest first, because the manifest has to name a directory below
  // it, and that path is known only once the home exists.
  auto home = make_sandbox_home(std::nullopt);
  fs::path empty_install_dir = home.path() / "empty_install_dir";
  // The directory is real, so what the CLI misses is the executable inside it and not the install
  // path.
  make_directories(empty_install_dir);
  write_file(handoff::manifest_path(home.path()), manifest_with_install_path(empty_install_dir));
  auto run = run_cli(CliCommand(home.path()).arg("list"), "failed to run zem list");
  check_eq(run.exit_code, 0);
  auto stderr_text = decode_utf8_lossy(run.stderr_bytes);
  if (contains(stderr_text, "HANDOFF:"))
    fail("no HANDOFF marker expected when installPath has no zem.exe, got: " + stderr_text);
}

CASE(handoff_none_when_installpath_points_to_same_binary) {
  auto home = make_sandbox_home(std::nullopt);
  fs::path cli = cli_under_check_path();
  if (!cli.has_parent_path()) fail(std::string(kMissingValue));
  fs::path install_dir = cli.parent_path();
  std::error_code failure;
  // Without zem.exe in this directory the run would only repeat the case of an install path with
  // no binary, and would pass without comparing the target to the running program. An error from
  // the lookup counts as a missing file.
  if (!fs::exists(install_dir / "zem.exe", failure))
    fail("expected zem.exe in install_dir for this test");
  write_file(handoff::manifest_path(home.path()), manifest_with_install_path(install_dir));
  auto run = run_cli(CliCommand(home.path()).arg("list"), "failed to run zem list");
  auto stderr_text = decode_utf8_lossy(run.stderr_bytes);
  check_eq(run.exit_code, 0);
  // Here the manifest names an executable that does exist, so only the comparison with the running
  // program keeps the hand-off from happening.
  if (contains(stderr_text, "HANDOFF: trampoline ->"))
    fail("HANDOFF marker must not appear when target == current_exe, got: " + stderr_text);
}

// ---- Trampoline checks ----

namespace {

/// A sandbox home whose manifest names a copy of the CLI in an install
/// directory of its own. Members are released in reverse order: the install
/// directory before the home.
struct InstalledCopy {
  bridle::platform::TempDir home = make_sandbox_home(std::nullopt);
  bridle::platform::TempDir install_dir = make_temp_dir();
  // Members are initialized in the order they are declared, so this one has to stay below
  // install_dir, whose path it reads.
  fs::path copy = copy_cli_binary(install_dir.path());

  InstalledCopy() {
    // Runs after all members are set, so the home, the install directory and the copy exist before
    // the manifest names them.
    write_file(handoff::manifest_path(home.path()), manifest_with_install_path(install_dir.path()));
  }
};

}  // namespace

CASE(trampoline_forwards_to_new_binary) {
  InstalledCopy installed;
  auto run = run_cli(CliCommand(installed.home.path()).arg("whoami"), "failed to run zem whoami");
  auto stderr_text = decode_utf8_lossy(run.stderr_bytes);
  auto stdout_text = decode_utf8_lossy(run.stdout_bytes);
  // The exit code cannot tell which executable answered, so the marker on standard error is the
  // evidence of the hand-off.
  if (!contains(stderr_text, "HANDOFF: trampoline ->")) {
    fail("expected 'HANDOFF: trampoline ->' marker proving exec happened; got stderr='" +
         stderr_text + "' stdout='" + stdout_text + "'");
  }
  if (!installed.copy.has_parent_path() || !installed.copy.has_filename())
    fail(std::string(kMissingValue));
  auto directory_text = path_text(installed.copy.parent_path());
  auto file_name_text = path_text(installed.copy.filename());
  // Either part of the copy's path is enough, so the case does not depend on the marker spelling
  // the whole path the way path_text does.
  if (!contains(stderr_text, file_name_text) && !contains(stderr_text, directory_text)) {
    fail("HANDOFF marker should reference binary_b's path; got stderr='" + stderr_text + "'");
  }
  // The marker does not rule out that starting the copy failed afterwards, so both failure
  // messages are looked for separately.
  if (contains(stderr_text, "trampoline exec failed"))
    fail("trampoline should succeed, stderr: " + stderr_text);
  if (contains(stderr_text, "trampoline spawn failed"))
    fail("trampoline should succeed, stderr: " + stderr_text);
  // Both 0 and 1 pass, so whoami may answer either way in a bare home. Any other code, such as 2,
  // fails the case.
  if (run.exit_code != 0 && run.exit_code != 1) {
    fail("exit code " + std::to_string(run.exit_code) + " unexpected; stderr: " + stderr_text +
         "; stdout: " + stdout_text);
  }
}

CASE(trampoline_guard_breaks_infinite_loop) {
  InstalledCopy installed;
  auto command = CliCommand(installed.home.path());
  // The home is set up as in the forwarding case, with a real copy to hand off to, so the variable
  // is what has to hold the trampoline back.
  command.flag_variable("PEXA_TRAMPOLINE_GUARD").arg("--help");
  auto run = run_cli(command, "failed to run zem --help");
  auto stderr_text = decode_utf8_lossy(run.stderr_bytes);
  auto stdout_text = decode_utf8_lossy(run.stdout_bytes);
  // The banner may come on either stream. The line break keeps the end of one text from joining
  // the start of the other into a false match.
  auto combined = stdout_text + "\n" + stderr_text;
  check_eq(run.exit_code, 0);
  if (!contains(combined, "Carrier zem messaging")) {
    fail("expected help banner, got stdout='" + stdout_text + "' stderr='" + stderr_text + "'");
  }
  // The wider check below would match this marker too. Coming first, this one gives the more exact
  // message.
  if (contains(stderr_text, "HANDOFF: trampoline ->"))
    fail("HANDOFF marker must not appear when guard is set, got stderr: " + stderr_text);
  if (contains(stderr_text, "trampoline"))
    fail("trampoline should be guarded, got stderr: " + stderr_text);
}

// ---- Hand-off child and wrapper checks ----

CASE(handoff_child_env_bypasses_duplicate_guard) {
  const std::string id = "dup-bypass-test";
  // The control run comes first and leaves the variable out: the record names a live process, so
  // the poll has to be refused with DUPLICATE and exit code 1. If it were not, the second run
  // would prove nothing about the bypass.
  auto control_home = make_sandbox_home(std::nullopt);
  write_listener_record(control_home.path(), id);
  CliCommand control(control_home.path());
  auto control_run =
      run_cli(poll_arguments(control, id, false, "2"), "failed to run control zem poll");
  auto control_stderr = decode_utf8_lossy(control_run.stderr_bytes);
  if (!contains(control_stderr, "DUPLICATE:"))
    fail("control run must emit DUPLICATE (validates guard works); got: " + control_stderr);
  check_eq(control_run.exit_code, 1, "control run must exit 1 on DUPLICATE");

  // A fresh home with the same id and the same record, so nothing the control run changed on disk
  // can affect this run. The variable is the one intended difference.
  auto fix_home = make_sandbox_home(std::nullopt);
  write_listener_record(fix_home.path(), id);
  CliCommand fix(fix_home.path());
  fix.flag_variable("ZEM_HANDOFF_CHILD");
  auto fix_run = run_cli(poll_arguments(fix, id, false, "2"), "failed to run fix zem poll");
  auto fix_stderr = decode_utf8_lossy(fix_run.stderr_bytes);
  if (contains(fix_stderr, "DUPLICATE:"))
    fail("with ZEM_HANDOFF_CHILD=1, DUPLICATE must NOT appear; got: " + fix_stderr);
  // Only exit code 1, the control run's refusal, is ruled out; the case accepts any other code.
  check_ne(fix_run.exit_code, 1,
           "with bypass, exit must not be 1 (DUPLICATE); got code=" +
               std::to_string(fix_run.exit_code) + " stderr=" + fix_stderr);
}

CASE(handoff_child_does_not_wipe_inbox) {
  const std::string id = "inbox-preserve-test";
  auto home = make_sandbox_home(std::nullopt);
  fs::path inbox = write_listener_record(home.path(), id) / "inbox";
  // The messages have to be in place before the poll starts, since the case compares the inbox
  // before and after the run.
  write_file(inbox / "foo.msg", "hello from foo");
  write_file(inbox / "bar.msg", "hello from bar");
  CliCommand command(home.path());
  command.flag_variable("ZEM_HANDOFF_CHILD");
  auto run = run_cli(poll_arguments(command, id, false, "2"), "failed to run zem poll");
  auto stderr_text = decode_utf8_lossy(run.stderr_bytes);
  // Checked before the files: a poll refused as a duplicate might leave the inbox alone without
  // ever reaching the code that could clear it.
  check_ne(run.exit_code, 1,
           "exit code must not be 1 \u2014 bypass may have failed; stderr: " + stderr_text);
  std::error_code failure;
  // Only the existence of the files is checked, not their text. A lookup error counts as missing
  // and fails the case.
  if (!fs::exists(inbox / "foo.msg", failure))
    fail("inbox/foo.msg must survive handoff child spawn (no --setup in argv)");
  if (!fs::exists(inbox / "bar.msg", failure))
    fail("inbox/bar.msg must survive handoff child spawn (no --setup in argv)");
}

CASE(under_wrapper_env_causes_exit_2_and_defer_tag) {
  const std::string id = "under-wrap-defer-test";
  auto install_dir = make_temp_dir();
  copy_cli_binary(install_dir.path());
  // The install directory lies outside the home, so the text can be built first and handed to
  // make_sandbox_home. It stays in a named string because the fixture receives only a view of it.
  auto manifest = manifest_with_install_path(install_dir.path());
  auto home = make_sandbox_home(manifest);
  CliCommand command(home.path());
  // The guard variable holds the trampoline back, as its own case checks, so this process polls
  // itself and meets the pending hand-off instead of passing the run to the copy at startup.
  command.flag_variable("ZEM_UNDER_WRAPPER").flag_variable("PEXA_TRAMPOLINE_GUARD");
  auto run = run_cli(poll_arguments(command, id, true, "5"), "failed to run zem poll");
  auto stderr_text = decode_utf8_lossy(run.stderr_bytes);
  auto stdout_text = decode_utf8_lossy(run.stdout_bytes);
  check_eq(run.exit_code, 2,
           "exit code must be 2 for HANDOFF_DEFER; stderr='" + stderr_text + "' stdout='" +
               stdout_text + "'");
  // For this id the tag is "HANDOFF_DEFER:under-wrap-defer-test", so a tag carrying another id
  // does not pass.
  const std::string tag = "HANDOFF_DEFER:" + id;
  if (!contains(stderr_text, tag)) fail("stderr must contain '" + tag + "'; got: " + stderr_text);
  // "HANDOFF:" is no part of "HANDOFF_DEFER:", so the expected tag cannot trigger this check.
  if (contains(stderr_text, "HANDOFF:" + id + " target=")) {
    fail("stderr must NOT contain stdio-relay 'HANDOFF:" + id + " target='; got: " + stderr_text);
  }
}

CASE(under_wrapper_env_without_handoff_polls_normally) {
  const std::string id = "under-wrap-no-handoff-test";
  // With no manifest there is no copy to hand off to, so the wrapper variable alone must not cause
  // a deferral.
  auto home = make_sandbox_home(std::nullopt);
  CliCommand command(home.path());
  command.flag_variable("ZEM_UNDER_WRAPPER");
  auto run = run_cli(poll_arguments(command, id, true, "2"), "failed to run zem poll");
  auto stderr_text = decode_utf8_lossy(run.stderr_bytes);
  auto stdout_text = decode_utf8_lossy(run.stdout_bytes);
  // Exit code 0 separates the normal end of a poll from the 2 that the deferring case expects.
  check_eq(run.exit_code, 0,
           "without handoff, poll must exit 0 on PULSE_TRIGGER; stderr='" + stderr_text +
               "' stdout='" + stdout_text + "'");
  if (!contains(stdout_text, "PULSE_TRIGGER"))
    fail("stdout must contain PULSE_TRIGGER; got: " + stdout_text);
  if (contains(stderr_text, "HANDOFF_DEFER:")) {
    fail("stderr must NOT contain HANDOFF_DEFER when no handoff is pending; got: " + stderr_text);
  }
}

// ---- The case table ----

namespace {

/// A case of this program: an integration case in the check source.
constexpr bridle::CaseDescriptor integration_case(const bridle::CaseDefinition& definition) {
  // Has to be constexpr, because kCases is built from it at compile time and the assertions below
  // read its names.
  return bridle::case_descriptor(definition, kCheckSourcePath,
                                 {.kind = bridle::CaseKind::integration});
}

// Defining a case with CASE does not enter it here: each one is added by hand under its name with
// `_case` appended, at its place in name order and not in source order. The array takes its size
// from the list.
constexpr std::array kCases = {
    integration_case(extract_from_missing_plugin_case),
    integration_case(extract_from_valid_manifest_case),
    integration_case(handoff_child_does_not_wipe_inbox_case),
    integration_case(handoff_child_env_bypasses_duplicate_guard_case),
    integration_case(handoff_none_when_installpath_has_no_binary_case),
    integration_case(handoff_none_when_installpath_points_to_same_binary_case),
    integration_case(handoff_none_when_manifest_malformed_passes_through_case),
    integration_case(handoff_none_when_manifest_missing_passes_through_case),
    integration_case(handoff_none_when_pexa_dorlin_missing_case),
    integration_case(is_same_file_literal_path_equality_case),
    integration_case(is_same_file_nonexistent_pair_returns_false_case),
    integration_case(trampoline_forwards_to_new_binary_case),
    integration_case(trampoline_guard_breaks_infinite_loop_case),
    integration_case(under_wrapper_env_causes_exit_2_and_defer_tag_case),
    integration_case(under_wrapper_env_without_handoff_polls_normally_case),
};

// Equal neighbours still count as sorted, so this check alone would let a name appear twice.
static_assert(std::ranges::is_sorted(kCases, {}, &bridle::CaseDescriptor::name),
              "the case table must stay in ascending byte order of the names");
// Comparing neighbours is enough to find every duplicate only because the table is sorted, which
// puts equal names side by side.
static_assert(std::ranges::adjacent_find(kCases, {}, &bridle::CaseDescriptor::name) == kCases.end(),
              "case names must be unique");

}  // namespace

// kCases has static storage, so a table that merely refers to it stays valid for the whole run.
bridle::CaseTable case_table() { return kCases; }

}  // namespace handoff_integration
