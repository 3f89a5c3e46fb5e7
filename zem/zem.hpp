#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zem {

/// A deliberately broken behaviour, chosen when a faulty build is made to show
/// that the checks catch it; empty in the real stand-in.
#ifndef ZEM_FAULT
#define ZEM_FAULT ""
#endif
inline constexpr std::string_view kFault = ZEM_FAULT;
inline bool has_fault(std::string_view fault) { return kFault == fault; }

// Where the CLI lives (environment.cpp).

/// An environment variable's value, when set.
std::optional<std::string> variable(const char* name);

/// The user's home: HOME, else USERPROFILE.
std::optional<std::filesystem::path> home_directory();

/// The CLI's data directory: PEXA_HOME, else .pexa in the home.
std::optional<std::filesystem::path> data_directory();

// The hand-off (trampoline.cpp).

/// The newer installed copy the plugin manifest names, when there is one that
/// is not the running executable.
std::optional<std::filesystem::path> handoff_target();

/// Forwards the run to the hand-off target unless the loop guard is set.
/// Returns an exit code when the forwarded run ended here; nothing when the
/// local run goes on.
std::optional<int> trampoline(const std::vector<std::string>& arguments);

/// `poll ID listen --once [--psyche] [--pulse-interval N] [--setup]`.
int poll(const std::vector<std::string>& arguments);

/// `list`: the registered listeners.
int list_listeners();

}  // namespace zem
