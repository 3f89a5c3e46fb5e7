#pragma once

// Internal to the Windows sources: what starting a child takes, for the
// process and worker sources.

#include <windows.h>

#include <array>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bridle/platform/handle_win32.hpp"

namespace bridle::platform {

struct Pipe {
  Handle read_end;
  Handle write_end;
};

/// A pipe neither of whose ends is inheritable; only a child's end is made
/// so, and only that child receives it, through the handle list.
std::expected<Pipe, PlatformError> make_pipe(DWORD buffer_size = 0);

std::expected<void, PlatformError> make_inheritable(HANDLE handle);

/// What a child is started with.
struct ChildStart {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  /// Set on top of the inherited environment.
  std::vector<std::pair<std::string, std::string>> environment;
  /// Its standard input, output and error; null or invalid for none.
  std::array<HANDLE, 3> standard{};
  /// Further inheritable handles it receives.
  std::vector<HANDLE> also_inherited;
  /// Where it starts; empty: where this process is.
  std::filesystem::path working_directory = {};
};

/// Starts the child, inheriting the given handles and nothing else.
std::expected<PROCESS_INFORMATION, PlatformError> start_child(const ChildStart& child);

}  // namespace bridle::platform
