/*
 * Checks the fixtures themselves, so that a failing integration case points at the CLI and not at
 * a badly built sandbox. The text builders are compared byte for byte and then parsed back, partly
 * through the handoff library's own reader, to show that writer and reader agree on the format.
 * The directory fixtures are checked by reading the real files back from a temporary home. Paths
 * are taken from cli_under_check_path, so these tests need the CLI's executable to exist.
 */
#include "handoff_integration/fixtures.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "bridle/platform/process.hpp"
#include "handoff/handoff.hpp"

namespace fs = std::filesystem;

namespace {

using namespace handoff_integration;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison or a JSON parse error.
std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(SettingsText, ForwardSlashesAndTheLiveCommand) {
  EXPECT_EQ(
      settings_text("C:\\build\\debug\\zem.exe"),
      R"({"env":{"ZEM":"C:/build/debug/zem.exe","LIVE":"C:/build/debug/zem.exe live"},"hooks":{}})");
  EXPECT_EQ(settings_text("/opt/zem/zem.exe"),
            R"({"env":{"ZEM":"/opt/zem/zem.exe","LIVE":"/opt/zem/zem.exe live"},"hooks":{}})");
}

TEST(ManifestText, DoublesBackslashesAndReadsBackAsThePath) {
  // The C++ literal holds single backslashes, C:\Temp\abc. The raw string below shows them
  // doubled, as they stand in the JSON text, and parsing turns them back into single ones.
  std::string text = manifest_with_install_path("C:\\Temp\\abc");
  EXPECT_EQ(
      text,
      R"({"version":2,"plugins":{"pexa@dorlin":[{"installPath":"C:\\Temp\\abc","version":"test-bin-b","scope":"user"}]}})");
  auto manifest = nlohmann::json::parse(text);
  EXPECT_EQ(handoff::extract_install_path(manifest), "C:\\Temp\\abc");
  EXPECT_EQ(
      manifest_with_install_path("/tmp/handoff-x1"),
      R"({"version":2,"plugins":{"pexa@dorlin":[{"installPath":"/tmp/handoff-x1","version":"test-bin-b","scope":"user"}]}})");
}

// A path with a quote or a control character can never change the structure
// of the JSON the CLI reads: it reads back as the same path.
TEST(ManifestText, StaysValidJsonForEveryPath) {
  for (std::string path : {"/tmp/a\"b", "/tmp/x\",\"version\":\"evil", "/tmp/tab\there",
                           "/tmp/nl\nx", "/tmp/back\\slash\"", "/tmp/caf\xC3\xA9"}) {
    // Paths come from UTF-8 text, whatever the system's narrow code page.
    auto manifest = nlohmann::json::parse(
        manifest_with_install_path(fs::path(std::u8string(path.begin(), path.end()))));
    // Left unescaped, the second path would end installPath at /tmp/x and add a version key of its
    // own, so this comparison would fail.
    EXPECT_EQ(handoff::extract_install_path(manifest), path);
    EXPECT_EQ(manifest["plugins"]["pexa@dorlin"][0]["version"], "test-bin-b");
    auto settings = nlohmann::json::parse(settings_text(path));
    // Only the number of keys is compared, because settings_text turns the backslash in one of
    // these paths into a slash and the value no longer equals the path.
    EXPECT_EQ(settings["env"].size(), 2u);
  }
}

TEST(SandboxHome, LayoutWithoutAManifest) {
  // Declared outside the block so that the path outlives the TempDir, and the last check can see
  // that its destructor removed the directory.
  fs::path kept;
  {
    auto home = make_sandbox_home(std::nullopt);
    kept = home.path();
    EXPECT_TRUE(fs::is_directory(home.path() / ".zozadi" / "plugins"));
    EXPECT_TRUE(fs::is_empty(home.path() / ".zozadi" / "plugins"));
    EXPECT_FALSE(fs::exists(home.path() / ".pexa"));
    EXPECT_EQ(read_file(home.path() / ".zozadi" / "LIVE_AGENT_IDS.json"),
              R"({"ids":[],"last_used":""})");
    // The host's settings name the CLI under check, with forward slashes.
    auto settings = nlohmann::json::parse(read_file(home.path() / ".zozadi" / "settings.json"));
    const std::string cli = cli_under_check_path().generic_string();
    EXPECT_EQ(settings["env"]["ZEM"], cli);
    EXPECT_EQ(settings["env"]["LIVE"], cli + " live");
    EXPECT_EQ(settings["hooks"], nlohmann::json::object());
    EXPECT_EQ(settings.size(), 2u);
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(SandboxHome, WritesTheManifestTextUnchanged) {
  auto home = make_sandbox_home("NOT JSON");
  EXPECT_EQ(read_file(handoff::manifest_path(home.path())), "NOT JSON");
}

TEST(ListenerRecord, NamesThisProcessInItsOwnHome) {
  // Two homes with the same id: the record's path starts at the home, so the two records do not
  // collide.
  auto first = make_sandbox_home(std::nullopt);
  auto second = make_sandbox_home(std::nullopt);
  fs::path listener = write_listener_record(first.path(), "dup-bypass-test");
  fs::path other = write_listener_record(second.path(), "dup-bypass-test");
  EXPECT_EQ(listener, first.path() / ".pexa" / "zovedi" / "dup-bypass-test");
  EXPECT_NE(listener, other);
  EXPECT_TRUE(fs::is_directory(listener / "inbox"));
  EXPECT_TRUE(fs::is_empty(listener / "inbox"));
  EXPECT_EQ(fs::file_size(listener / "ready"), 0u);
  auto info = nlohmann::json::parse(read_file(listener / "info.json"));
  EXPECT_EQ(info, nlohmann::json::parse(R"({"zem_id":"dup-bypass-test",
      "started":"2026-04-19T00:00:00Z", "mode":"listen", "pid":)" +
                                        std::to_string(bridle::platform::current_process_id()) +
                                        R"(, "session_id":"test", "state":"listener"})"));
}

TEST(CopyCliBinary, CopiesAndReplaces) {
  auto dir = bridle::platform::TempDir::create();
  ASSERT_TRUE(dir);
  fs::path copy = copy_cli_binary(dir->path());
  // The copy keeps its source's file name, so this holds only when the CLI under check is called
  // zem.exe.
  EXPECT_EQ(copy, dir->path() / "zem.exe");
  EXPECT_EQ(fs::file_size(copy), fs::file_size(cli_under_check_path()));
  // The second copy lands on the file made by the first, so an existing target has to be replaced
  // and not reported as an error.
  EXPECT_EQ(copy_cli_binary(dir->path()), copy);
}

}  // namespace
