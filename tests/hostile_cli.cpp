#include "tests/hostile_cli.hpp"

#include <fstream>
#include <random>
#include <thread>

namespace end_to_end {
namespace {

namespace fs = std::filesystem;

bridle::platform::TempDir make_dir() {
  auto made = bridle::platform::TempDir::create();
  if (!made) throw std::runtime_error(made.error().message());
  return std::move(*made);
}

/// Tests run side by side, each putting the same script in place: it is
/// written under another name and renamed over, so no run sees half a script.
void install_script() {
  const fs::path target = HOSTILE_CLI_PATH;
  fs::create_directories(target.parent_path());
  fs::path written = target;
  written += ".new" + std::to_string(std::random_device{}());
  fs::copy_file(fs::path(TESTDATA_DIR) / "hostile_cli.sh", written,
                fs::copy_options::overwrite_existing);
  fs::permissions(written, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  fs::rename(written, target);
}

/// A process that has ended but is not yet reaped by whoever inherited it
/// counts as ended.
bool is_running(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  auto state = text.rfind(')');
  return state != std::string::npos && text.size() > state + 2 && text[state + 2] != 'Z';
}

}  // namespace

std::string check_program_against_script() {
  return std::string(CHECK_PROGRAMS_DIR) + "/handoff_integration_against_script";
}

HostileRun::HostileRun() : record_(make_dir()), temporary_(make_dir()) { install_script(); }

Environment HostileRun::environment(const std::string& mode) const {
  return {{"HOSTILE_MODE", mode},
          {"HOSTILE_DIR", record_.path().string()},
          {"TMPDIR", temporary_.path().string()}};
}

std::vector<std::string> HostileRun::leftover_directories() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temporary_.path())) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

std::size_t HostileRun::recorded_processes() const {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(record_.path())) {
    count += entry.path().filename().string().starts_with("pid-");
  }
  return count;
}

std::vector<std::string> HostileRun::living_processes() const {
  std::vector<std::string> living;
  // A process killed a moment ago may take a moment more to end.
  for (int tries = 0; tries < 100; ++tries) {
    living.clear();
    for (const auto& entry : fs::directory_iterator(record_.path())) {
      std::string name = entry.path().filename().string();
      if (name.starts_with("pid-") && is_running(name.substr(4))) living.push_back(name.substr(4));
    }
    if (living.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return living;
}

}  // namespace end_to_end
