/*
 * Finds the terminal's colour strings through terminfo once per process, then fills a colour index
 * into the foreground string for each change of colour.
 */
#include "bridle/platform/terminfo_posix.hpp"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <mutex>

namespace bridle::platform::terminfo {
namespace {

std::string capability(const char* name) {
  char* value = ::tigetstr(name);
  // tigetstr returns null for an absent capability and -1 for a name that is no string capability;
  // both become empty, which the caller takes as no colour.
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

}  // namespace

std::optional<ColourCapabilities> colour_capabilities() {
  static const std::optional<ColourCapabilities> loaded =
      []() -> std::optional<ColourCapabilities> {
    // With a null error pointer, setupterm would print a message and exit the process on failure.
    int failure = 0;
    if (::setupterm(nullptr, STDOUT_FILENO, &failure) != OK) return std::nullopt;
    if (::tigetnum("colors") < 8) return std::nullopt;
    ColourCapabilities found;
    found.foreground_capability = capability("setaf");
    found.reset_capability = capability("sgr0");
    if (found.foreground_capability.empty() || found.reset_capability.empty()) return std::nullopt;
    return found;
  }();
  return loaded;
}

std::string foreground_sequence(const std::string& capability, int colour) {
  // tiparm fills a static buffer: one caller at a time.
  static std::mutex lock;
  std::scoped_lock guard(lock);
  const char* text = ::tiparm(capability.c_str(), colour);
  return text != nullptr ? text : "";
}

}  // namespace bridle::platform::terminfo
