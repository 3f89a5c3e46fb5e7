// HANDOFF_CLI: the check program checks the CLI it names at run time, and
// refuses, before any case runs, a name that cannot be the CLI.
#include <gtest/gtest.h>

#include <filesystem>

#include "bridle/platform/file.hpp"
#include "bridle/platform/temp_dir.hpp"
#include "tests/program_run.hpp"

namespace {

namespace fs = std::filesystem;
using end_to_end::run_program;

/// A copy of a build of the CLI as `zem.exe` in a folder of its own, far
/// from where the check program was built to find it.
struct MovedCli {
  explicit MovedCli(const fs::path& build) {
    EXPECT_TRUE(bridle::platform::copy_file(build, path));
  }
  bridle::platform::TempDir folder = bridle::platform::TempDir::create().value();
  fs::path path = folder.path() / "zem.exe";
};

const fs::path kFaultyBuilds = FAULTY_CLIS_DIR;

TEST(ChosenCli, TheMovedStandInPassesEveryCase) {
  MovedCli cli(ZEM_PATH);
  auto run = run_program(CHECK_PROGRAM_PATH, {}, {{"HANDOFF_CLI", cli.path.string()}});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("test result: ok. 15 passed; 0 failed;"), std::string::npos) << run.out;
}

TEST(ChosenCli, AFaultyBuildNamedAtRunTimeIsTheOneChecked) {
  MovedCli cli(kFaultyBuilds / "no_trampoline" / "zem.exe");
  auto run = run_program(CHECK_PROGRAM_PATH, {"--exact", "trampoline_forwards_to_new_binary"},
                         {{"HANDOFF_CLI", cli.path.string()}});
  EXPECT_EQ(run.exit_code, 101);
  // The faulty copy names itself where it was moved to.
  EXPECT_NE(run.out.find("expected 'HANDOFF: trampoline ->' marker proving exec happened; got "
                         "stderr='' stdout='zem 0.4.0-standin at " +
                         cli.path.string() + "\n'"),
            std::string::npos)
      << run.out;
}

TEST(ChosenCli, ANameThatCannotBeTheCliEndsTheRunBeforeAnyCase) {
  auto folder = bridle::platform::TempDir::create().value();
  const fs::path other_name = folder.path() / "zem";
  ASSERT_TRUE(bridle::platform::copy_file(ZEM_PATH, other_name));
  const fs::path a_folder = folder.path() / "folder" / "zem.exe";
  fs::create_directories(a_folder);
  const fs::path missing = folder.path() / "missing" / "zem.exe";
  struct Row {
    std::string value;
    std::string error;
  };
  const Row rows[] = {
      {"zem.exe", "HANDOFF_CLI is `zem.exe`, should be an absolute path to the CLI's zem.exe"},
      {"bin/zem.exe",
       "HANDOFF_CLI is `bin/zem.exe`, should be an absolute path to the CLI's zem.exe"},
      {other_name.string(),
       "HANDOFF_CLI names `" + other_name.string() + "`, should name the CLI's zem.exe"},
      {missing.string(),
       "HANDOFF_CLI names `" + missing.string() + "`, which is not an existing file"},
      {a_folder.string(),
       "HANDOFF_CLI names `" + a_folder.string() + "`, which is not an existing file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    // Supervised and in one process alike.
    for (const char* isolate : {"1", "0"}) {
      auto run = run_program(CHECK_PROGRAM_PATH, {},
                             {{"HANDOFF_CLI", row.value}, {"HARNESS_ISOLATE", isolate}});
      EXPECT_EQ(run.exit_code, 101);
      EXPECT_EQ(run.err, "error: " + row.error + "\n");
      EXPECT_EQ(run.out, "");
    }
  }
}

TEST(ChosenCli, ListingDoesNotReadTheVariable) {
  auto run = run_program(CHECK_PROGRAM_PATH, {"--list", "handoff_none_when_manifest_missing"},
                         {{"HANDOFF_CLI", "/nowhere/zem.exe"}});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out,
            "handoff_none_when_manifest_missing_passes_through: test\n\n1 test, 0 benchmarks\n");
}

TEST(ChosenCli, AnEmptyValueKeepsTheBuiltInCli) {
  auto run = run_program(CHECK_PROGRAM_PATH, {"--exact", "trampoline_forwards_to_new_binary"},
                         {{"HANDOFF_CLI", ""}});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
}

}  // namespace
