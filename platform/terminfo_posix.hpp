#pragma once

// Internal to the POSIX terminal: terminfo lookups, kept apart because the
// terminfo header defines a macro for every capability name.

#include <optional>
#include <string>

namespace bridle::platform::terminfo {

/// The capabilities colour needs, from the description named by TERM.
struct ColourCapabilities {
  std::string foreground_capability;
  std::string reset_capability;
};

/// Loads the description once per process; nothing when it offers no colour.
std::optional<ColourCapabilities> colour_capabilities();

/// The set-foreground capability with the colour index filled in.
std::string foreground_sequence(const std::string& capability, int colour);

}  // namespace bridle::platform::terminfo
