/*
 * Waits on a listener's inbox and prints a pulse line, or lists the listeners found. Both work on
 * the zovedi folder of the data directory, where each listener has a folder with an info.json
 * record, which is only read here, and an inbox. A poll checks its options, the data directory, a
 * pending hand-off and a running duplicate in that order, and only then may empty the inbox and
 * start waiting, so a refused poll leaves the messages alone. Pulses and listings go to standard
 * output, everything else to standard error.
 */
#include <chrono>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "bridle/platform/process.hpp"
#include "zem/zem.hpp"

namespace zem {
namespace {

namespace fs = std::filesystem;

// Exit statuses of a poll that never starts waiting. The first also covers a data directory that
// cannot be determined.
constexpr int kUsageError = 64;
constexpr int kDuplicate = 1;
constexpr int kDeferred = 2;

struct PollOptions {
  std::string id;
  bool once = false;
  bool psyche = false;
  bool setup = false;
  std::chrono::seconds pulse_interval{30};
};

// Fills error only when it returns nothing. The first argument is the command word and is not
// looked at, so flags start at index 3.
std::optional<PollOptions> read_options(const std::vector<std::string>& arguments,
                                        std::string& error) {
  // poll ID listen [flags...]
  if (arguments.size() < 3 || arguments[2] != "listen") {
    error = "usage: zem.exe poll ID listen --once [--psyche] [--pulse-interval N] [--setup]";
    return std::nullopt;
  }
  PollOptions options;
  options.id = arguments[1];
  // The id becomes a folder name under zovedi, so a separator or a dot name would lead out of the
  // listener's own folder: `../x` is refused, `a..b` is accepted.
  if (options.id.empty() || options.id.find_first_of("/\\") != std::string::npos ||
      options.id == "." || options.id == "..") {
    error = "invalid listener id '" + options.id + "'";
    return std::nullopt;
  }
  for (std::size_t i = 3; i < arguments.size(); ++i) {
    const std::string& flag = arguments[i];
    if (flag == "--once") {
      options.once = true;
    } else if (flag == "--psyche") {
      options.psyche = true;
    } else if (flag == "--setup") {
      options.setup = true;
    } else if (flag == "--pulse-interval" && i + 1 < arguments.size()) {
      // Steps over the value, so that the loop does not read it as a flag next.
      const std::string& value = arguments[++i];
      // Digits only, and at most six of them, keep std::stoi from throwing: the largest value is
      // 999999, while `-1`, `1.5` and an empty value are refused.
      if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos ||
          value.size() > 6) {
        error = "--pulse-interval needs a number of seconds, got '" + value + "'";
        return std::nullopt;
      }
      options.pulse_interval = std::chrono::seconds(std::stoi(value));
    } else {
      // A --pulse-interval that comes last also ends here, since the branch above needs a value
      // after it.
      error = "unknown poll argument '" + flag + "'";
      return std::nullopt;
    }
  }
  return options;
}

/// The pid of a listener record, when the record can be read.
std::optional<unsigned long> recorded_pid(const fs::path& listener) {
  std::ifstream file(listener / "info.json", std::ios::binary);
  if (!file) return std::nullopt;
  std::stringstream text;
  text << file.rdbuf();
  // With exceptions turned off, broken text gives a discarded value, which is not an object and so
  // fails the next check.
  auto record = nlohmann::json::parse(text.str(), nullptr, false);
  if (!record.is_object() || !record.contains("pid") || !record["pid"].is_number_unsigned())
    return std::nullopt;
  return record["pid"].get<unsigned long>();
}

// An inbox that does not exist counts as empty, so a poll may start before it is made. Subfolders
// are not messages.
bool inbox_has_messages(const fs::path& inbox) {
  std::error_code failure;
  for (const auto& entry : fs::directory_iterator(inbox, failure)) {
    if (entry.is_regular_file(failure)) return true;
  }
  return false;
}

// Removes what is in the inbox, subfolders included, but keeps the inbox folder itself.
void wipe_inbox(const fs::path& inbox) {
  std::error_code failure;
  for (const auto& entry : fs::directory_iterator(inbox, failure))
    fs::remove_all(entry.path(), failure);
}

}  // namespace

int poll(const std::vector<std::string>& arguments) {
  std::string error;
  auto options = read_options(arguments, error);
  if (!options) {
    std::cerr << "error: " << error << "\n";
    return kUsageError;
  }
  auto data = data_directory();
  if (!data) {
    std::cerr << "error: neither PEXA_HOME nor HOME is set\n";
    return kUsageError;
  }
  const fs::path listener = *data / "zovedi" / options->id;
  const fs::path inbox = listener / "inbox";

  // Under a wrapper, a pending hand-off is the wrapper's to carry out.
  if (auto target = variable("ZEM_UNDER_WRAPPER") ? handoff_target() : std::nullopt) {
    // This fault makes the run announce the hand-off and its target with status 0, in place of
    // deferring.
    if (has_fault("no_defer")) {
      std::cerr << "HANDOFF:" << options->id << " target=" << target->string() << "\n";
      return 0;
    }
    std::cerr << "HANDOFF_DEFER:" << options->id << "\n";
    return kDeferred;
  }

  // A listener that already runs for this id stays the only one, except when
  // this run is that listener's hand-off child taking over.
  bool handoff_child = variable("ZEM_HANDOFF_CHILD") && !has_fault("no_bypass");
  // The poll goes on when the record is missing or unreadable, names this very process, or names
  // one that has ended.
  if (auto pid = recorded_pid(listener); pid && !handoff_child &&
                                         *pid != bridle::platform::current_process_id() &&
                                         bridle::platform::process_is_alive(*pid)) {
    std::cerr << "DUPLICATE: listener " << options->id << " already runs as pid " << *pid << "\n";
    return kDuplicate;
  }

  // Only an explicit --setup starts from an empty inbox.
  if (options->setup || has_fault("wipes_inbox")) wipe_inbox(inbox);

  // Each round sets a new deadline and prints one pulse, whether a message or the deadline ended
  // the wait. Without --once the loop does not end by itself.
  do {
    auto deadline = std::chrono::steady_clock::now() + options->pulse_interval;
    while (!inbox_has_messages(inbox) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // std::endl flushes, so a reader at the other end of a pipe gets the pulse at once.
    std::cout << "PULSE_TRIGGER" << std::endl;
  } while (!options->once);
  return 0;
}

int list_listeners() {
  auto data = data_directory();
  std::size_t count = 0;
  std::error_code failure;
  if (data) {
    // If the folder cannot be opened, the error code makes this an empty loop instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(*data / "zovedi", failure)) {
      if (!entry.is_directory(failure)) continue;
      auto pid = recorded_pid(entry.path());
      std::cout << entry.path().filename().string();
      // A folder without a readable record is still listed and counted, by its name alone.
      if (pid)
        std::cout << " (pid " << *pid
                  << (bridle::platform::process_is_alive(*pid) ? ", running" : ", gone") << ")";
      std::cout << "\n";
      ++count;
    }
  }
  if (count == 0) std::cerr << "No zems.\n";
  return 0;
}

}  // namespace zem
