/*
 * Builds the on-disk state a CLI run reads: a temporary home with settings, plugin manifest and id
 * registry, a second copy of the executable, and listener records. The text builders only return
 * strings, which make_sandbox_home and the cases put on disk through write_file. Helpers that
 * touch the disk pass their caller's source location down, so a failure is reported at the case's
 * line and not in here. A returned TempDir owns its directory, so it has to outlive every run and
 * check that uses paths under it.
 */
#include "handoff_integration/fixtures.hpp"

#include <algorithm>

#include "bridle/harness/check.hpp"
#include "bridle/harness/text/json_escape.hpp"
#include "bridle/harness/text/utf8.hpp"
#include "bridle/platform/file.hpp"
#include "bridle/platform/process.hpp"

namespace handoff_integration {
namespace {

namespace fs = std::filesystem;

fs::path zozadi(const fs::path& home) { return home / ".zozadi"; }

}  // namespace

std::string path_text(const fs::path& path) {
  return bridle::decode_utf8_lossy(bridle::platform::path_argument(path));
}

bridle::platform::TempDir make_temp_dir(std::source_location where) {
  return bridle::unwrap(bridle::platform::TempDir::create(), where);
}

void write_file(const fs::path& path, std::string_view text, std::source_location where) {
  auto file = bridle::unwrap(bridle::platform::OutputFile::create(path), where);
  bridle::unwrap(file.write(text), where);
}

void make_directories(const fs::path& path, std::source_location where) {
  // The error_code overload reports failure without throwing, and a directory that already exists
  // is no failure.
  std::error_code failure;
  fs::create_directories(path, failure);
  if (failure) bridle::fail(std::string(kUnexpectedError) + failure.message(), where);
}

// Both texts escape what JSON requires (for an ordinary path: only the
// backslashes), so that no path can change the structure the CLI reads.
std::string settings_text(std::string_view cli_path) {
  std::string forward(cli_path);
  std::ranges::replace(forward, '\\', '/');
  std::string cli = bridle::json_escape(forward);
  return R"({"env":{"ZEM":")" + cli + R"(","LIVE":")" + cli + R"( live"},"hooks":{}})";
}

std::string manifest_with_install_path(const fs::path& install_dir) {
  return R"({"version":2,"plugins":{"pexa@dorlin":[{"installPath":")" +
         bridle::json_escape(path_text(install_dir)) +
         R"(","version":"test-bin-b","scope":"user"}]}})";
}

bridle::platform::TempDir make_sandbox_home(std::optional<std::string_view> manifest_text,
                                            std::source_location where) {
  bridle::platform::TempDir home = make_temp_dir(where);
  // Also creates `.zozadi` itself, which the writes below need.
  make_directories(zozadi(home.path()) / "plugins", where);
  // No value leaves the manifest file absent, while an empty text would create an empty file.
  if (manifest_text) {
    write_file(zozadi(home.path()) / "plugins" / "installed_plugins.json", *manifest_text, where);
  }
  write_file(zozadi(home.path()) / "settings.json",
             settings_text(path_text(cli_under_check_path())), where);
  write_file(zozadi(home.path()) / "LIVE_AGENT_IDS.json", R"({"ids":[],"last_used":""})", where);
  return home;
}

fs::path copy_cli_binary(const fs::path& destination, std::source_location where) {
  fs::path source = cli_under_check_path();
  // Joining an empty file name would make the destination directory itself the target of the copy.
  if (!source.has_filename()) bridle::fail(std::string(kMissingValue), where);
  fs::path copy = destination / source.filename();
  if (auto copied = bridle::platform::copy_file(source, copy); !copied) {
    bridle::fail("failed to copy test binary: " + copied.error().message(), where);
  }
  return copy;
}

fs::path write_listener_record(const fs::path& home, std::string_view id,
                               std::source_location where) {
  fs::path listener = home / ".pexa" / "zovedi" / fs::path(std::string(id));
  make_directories(listener / "inbox", where);
  write_file(listener / "ready", "", where);
  // The pid is this process, which is still alive while a CLI run it waits for reads the record.
  write_file(listener / "info.json",
             R"({"zem_id":")" + std::string(id) +
                 R"(","started":"2026-04-19T00:00:00Z","mode":"listen","pid":)" +
                 std::to_string(bridle::platform::current_process_id()) +
                 R"(,"session_id":"test","state":"listener"})",
             where);
  return listener;
}

}  // namespace handoff_integration
