#pragma once

#include <spawn.h>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridle/platform/fd_posix.hpp"

namespace bridle::platform {

// What starting a child takes on POSIX, for the process and worker sources.

struct Pipe {
  Fd read_end;
  Fd write_end;
};

/// A pipe whose two ends are close-on-exec: a child started at the same
/// time by another thread must never inherit another child's pipe end, or
/// that pipe would not reach its end in time.
std::expected<Pipe, PlatformError> make_pipe();

/// This process's environment as `NAME=value` texts, with `variables` set
/// on top (each replaces an inherited one of its name).
std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::string>>& variables);

/// Pointers to the texts, then null, as exec wants them.
std::vector<char*> pointers_to(std::vector<std::string>& texts);

/// Owns the spawn attribute objects for the length of one start.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

/// The time left until `deadline` in poll's terms: -1 for none, and at most
/// a minute, so that a far deadline never overflows.
int poll_timeout(std::optional<std::chrono::steady_clock::time_point> deadline);

}  // namespace bridle::platform
