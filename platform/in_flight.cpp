#include "bridle/platform/in_flight.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <vector>

#include "bridle/platform/temp_dir.hpp"

namespace bridle::platform {
namespace {

/// How long an early end waits for the threads that started children and
/// made temporary directories to reap and remove them.
constexpr auto kWaitForOwners = std::chrono::seconds(5);

struct Registry {
  std::mutex mutex;
  std::condition_variable changed;
  bool closed = false;
  /// The first end is over: later calls have nothing to wait for.
  bool ended = false;
  std::vector<in_flight::ChildTree> children;
  std::vector<std::filesystem::path> directories;
  const in_flight::Observer* observer = nullptr;
};

// Never destroyed: worker threads may still use it while the process exits.
Registry*& registry_instance() {
  static Registry* instance = new Registry;
  return instance;
}

Registry& registry() { return *registry_instance(); }

}  // namespace

// The owners do the work: once their children are killed and nothing new can
// start, the threads that started them fail fast, reap their children and
// remove their directories on the way out. Removing a directory under an
// owner that still writes into it would not do: a fixture that creates a path
// with its parents would make it anew. Only what the owners have not ended in
// time is removed here.
void end_work_in_flight() {
  Registry& shared = registry();
  std::vector<std::filesystem::path> left;
  {
    std::unique_lock lock(shared.mutex);
    if (shared.closed) {
      shared.changed.wait(lock, [&] { return shared.ended; });
      return;
    }
    shared.closed = true;
    for (in_flight::ChildTree tree : shared.children) in_flight::kill_tree(tree);
    shared.changed.wait_for(lock, kWaitForOwners,
                            [&] { return shared.children.empty() && shared.directories.empty(); });
    left = shared.directories;
  }
  for (const auto& directory : left) remove_tree(directory);
  std::lock_guard lock(shared.mutex);
  shared.ended = true;
  shared.changed.notify_all();
}

namespace in_flight {

StartLock::StartLock() : lock_(registry().mutex) {}

bool StartLock::closed() const { return registry().closed; }

void StartLock::add_child(ChildTree tree) {
  Registry& shared = registry();
  shared.children.push_back(tree);
  if (shared.observer) shared.observer->child_started(tree);
}

void StartLock::add_directory(const std::filesystem::path& path) {
  Registry& shared = registry();
  shared.directories.push_back(path);
  if (shared.observer) shared.observer->directory_made(path);
}

void end_child(ChildTree tree) {
  Registry& shared = registry();
  std::lock_guard lock(shared.mutex);
  auto found = std::ranges::find(shared.children, tree);
  if (found != shared.children.end()) shared.children.erase(found);
  if (shared.observer) shared.observer->child_ended(tree);
  shared.changed.notify_all();
}

void end_directory(const std::filesystem::path& path) {
  Registry& shared = registry();
  std::lock_guard lock(shared.mutex);
  auto found = std::ranges::find(shared.directories, path);
  if (found != shared.directories.end()) shared.directories.erase(found);
  if (shared.observer) shared.observer->directory_removed(path);
  shared.changed.notify_all();
}

void forget_inherited() {
  // The parent's, lock and all, stays as it was: a lock another thread held
  // at the fork would never be released here.
  registry_instance() = new Registry;
}

void observe(const Observer* observer) {
  Registry& shared = registry();
  std::lock_guard lock(shared.mutex);
  shared.observer = observer;
}

}  // namespace in_flight
}  // namespace bridle::platform
