#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>

namespace bridle::platform {

/// Ends the work this process has in flight, for a process that is about to
/// end while its worker threads may still be busy: from now on no child can
/// be started and no temporary directory created; every child that
/// `run_process` is running is killed with everything it started, and
/// reaped; every temporary directory still held is removed, by its owner or,
/// past a few seconds, here. Any thread may call it; a later call waits for the
/// first to be over.
void end_work_in_flight();

namespace in_flight {

// The rest is the platform layer's own bookkeeping behind `end_work_in_flight`.

/// A child's tree as the platform kills it: a process group id on POSIX, a
/// job object's handle on Windows.
using ChildTree = std::intptr_t;

/// Held while a child is started, while a file that may be executed is open
/// for writing, and while a temporary directory is made. A child that starts
/// while another thread writes an executable inherits the writing descriptor
/// until its own exec, and executing the file then fails ("text file busy").
class StartLock {
 public:
  StartLock();
  /// True once `end_work_in_flight` has begun: start nothing more.
  bool closed() const;
  /// Registers a started child; `end_child` must follow once it is reaped.
  void add_child(ChildTree tree);
  /// Registers a made temporary directory; `end_directory` follows its removal.
  void add_directory(const std::filesystem::path& path);

 private:
  std::unique_lock<std::mutex> lock_;
};

void end_child(ChildTree tree);

/// Told of every child and temporary directory as it is registered and as it
/// ends, so that another process can clean up after this one should it die.
/// Called under the registry's lock; null stops the telling.
struct Observer {
  void (*child_started)(ChildTree tree);
  void (*child_ended)(ChildTree tree);
  void (*directory_made)(const std::filesystem::path& path);
  void (*directory_removed)(const std::filesystem::path& path);
};
void observe(const Observer* observer);

void end_directory(const std::filesystem::path& path);

/// In a process forked from this one to work on its own: its children and
/// directories are the parent's to end, not this process's.
void forget_inherited();

/// Kills a child's whole tree; provided by each platform's process source.
void kill_tree(ChildTree tree) noexcept;

/// Kills a tree that another process registered and left behind when it
/// ended.
void kill_tree_left_by_ended_process(ChildTree tree) noexcept;

}  // namespace in_flight
}  // namespace bridle::platform
