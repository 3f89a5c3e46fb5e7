#pragma once

#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "bridle/platform/fd_posix.hpp"

namespace platform {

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

}  // namespace platform
