/*
 * Checks the manifest lookup against literal JSON texts and the same-file test against pairs of
 * paths, some of them real files in a temporary directory. The lookup rows go through a helper
 * that copies the result, while a separate test compares addresses to prove that the result is a
 * view. The path rows share one change of working directory, which has to come before their loop
 * and be undone after it.
 */
#include "handoff/handoff.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "bridle/platform/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

// Returns an owned string because the view refers into the local manifest, which is destroyed on
// return. This parse throws on malformed text, so a row must be valid JSON even when it expects
// absent.
std::optional<std::string> lookup(std::string_view text) {
  auto manifest = nlohmann::json::parse(text);
  auto found = handoff::extract_install_path(manifest);
  return found ? std::optional<std::string>(*found) : std::nullopt;
}

// Every shape the lookup cannot follow gives absent; the first entry wins.
TEST(ExtractInstallPath, FollowsOnlyTheExpectedShape) {
  struct Case {
    std::string_view manifest;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {R"({"version":2,"plugins":{"pexa@dorlin":[{"installPath":"/path/to/pexa","version":"1.8.5"}]}})",
       "/path/to/pexa"},
      {R"({"plugins":{"pexa@dorlin":[{"installPath":"/first"},{"installPath":"/second"}]}})",
       "/first"},
      {R"({"plugins":{"pexa@dorlin":[{"installPath":"C:\\Temp\\abc"}]}})", "C:\\Temp\\abc"},
      {R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})", std::nullopt},
      {R"({"plugins":{"pexa@dorlin":[]}})", std::nullopt},
      {R"({"plugins":{"pexa@dorlin":{"installPath":"/x"}}})", std::nullopt},
      {R"({"plugins":{"pexa@dorlin":["/x"]}})", std::nullopt},
      {R"({"plugins":{"pexa@dorlin":[{"version":"1"}]}})", std::nullopt},
      {R"({"plugins":{"pexa@dorlin":[{"installPath":5}]}})", std::nullopt},
      {R"({"plugins":{"pexa@dorlin":[{"installPath":null}]}})", std::nullopt},
      {R"({"plugins":{"pexa@dorlin":[{"installPath":["/x"]}]}})", std::nullopt},
      {R"({"plugins":[{"pexa@dorlin":[]}]})", std::nullopt},
      {R"({"version":2})", std::nullopt},
      {R"([{"plugins":{}}])", std::nullopt},
      {R"("plugins")", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(lookup(c.manifest), c.expected) << c.manifest;
}

TEST(ExtractInstallPath, RefersIntoTheManifestValue) {
  auto manifest = nlohmann::json::parse(R"({"plugins":{"pexa@dorlin":[{"installPath":"/p"}]}})");
  auto found = handoff::extract_install_path(manifest);
  ASSERT_TRUE(found);
  // Addresses are compared, not texts: an equal copy would pass a text comparison but have other
  // storage.
  EXPECT_EQ(
      found->data(),
      manifest["plugins"]["pexa@dorlin"][0]["installPath"].get_ref<const std::string&>().data());
}

// Equal spellings are the same file without touching the file system; other
// paths are the same file when both exist and resolve to one file. Rows
// relative to the working directory run inside the temporary directory.
TEST(IsSameFile, PairsOfPaths) {
  auto dir = bridle::platform::TempDir::create();
  ASSERT_TRUE(dir);
  const fs::path base = dir->path();
  // Both files get the same content, so the row that pairs them shows that identity does not come
  // from equal bytes.
  std::ofstream(base / "zem.exe") << "x";
  std::ofstream(base / "other.exe") << "x";
  struct Row {
    fs::path a;
    fs::path b;
    bool same;
  };
  const Row rows[] = {
      {"C:\\build\\debug\\zem.exe", "C:\\build\\debug\\zem.exe", true},
      {"C:\\nonexistent\\a\\zem.exe", "C:\\nonexistent\\b\\zem.exe", false},
      {"/some/path/zem.exe", "/some/path/zem.exe", true},
      {"/nonexistent/a/zem.exe", "/nonexistent/b/zem.exe", false},
      {base / "zem.exe", base / "." / "zem.exe", true},
      {"zem.exe", base / "zem.exe", true},
      {fs::path("..") / base.filename() / "zem.exe", base / "zem.exe", true},
      {base / "zem.exe", base / "other.exe", false},
      {base / "zem.exe", base / "missing.exe", false},
  };
  // The bare "zem.exe" row and the ".." row resolve against this directory: with base /tmp/d, the
  // second means /tmp/d/../d/zem.exe, the same file. A mismatch in EXPECT_EQ does not leave the
  // test, so the restore after the loop still runs.
  const fs::path working_directory = fs::current_path();
  fs::current_path(base);
  for (const Row& row : rows) {
    EXPECT_EQ(handoff::is_same_file(row.a, row.b), row.same) << row.a << " " << row.b;
  }
  fs::current_path(working_directory);

  // Creating a link can be refused, as on Windows without the privilege; the error code then skips
  // the check instead of throwing.
  std::error_code no_links;
  fs::create_symlink(base / "zem.exe", base / "link.exe", no_links);
  if (!no_links) {
    EXPECT_TRUE(handoff::is_same_file(base / "link.exe", base / "zem.exe"));
  }
}

}  // namespace
