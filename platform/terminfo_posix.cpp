#include "bridle/platform/terminfo_posix.hpp"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <mutex>

#include "bridle/platform/system_library_posix.hpp"

namespace bridle::platform::terminfo {
namespace {

/// The terminfo functions colour needs.
struct Tinfo {
  decltype(&::setupterm) setupterm;
  decltype(&::tigetnum) tigetnum;
  decltype(&::tigetstr) tigetstr;
  decltype(&::tiparm) tiparm;
};

/// Loaded once, the first time a terminal is asked about; nothing where
/// the library is not installed, and output is then without colour.
const Tinfo* tinfo() {
  static const std::optional<Tinfo> loaded = []() -> std::optional<Tinfo> {
    void* library = open_system_library("libtinfo.so.6");
    if (library == nullptr) return std::nullopt;
    Tinfo functions{};
    if (!find_function(library, "setupterm", functions.setupterm) ||
        !find_function(library, "tigetnum", functions.tigetnum) ||
        !find_function(library, "tigetstr", functions.tigetstr) ||
        !find_function(library, "tiparm", functions.tiparm)) {
      return std::nullopt;
    }
    return functions;
  }();
  return loaded ? &*loaded : nullptr;
}

std::string capability(const Tinfo& functions, const char* name) {
  char* value = functions.tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

}  // namespace

std::optional<ColourCapabilities> colour_capabilities() {
  static const std::optional<ColourCapabilities> loaded =
      []() -> std::optional<ColourCapabilities> {
    const Tinfo* functions = tinfo();
    if (functions == nullptr) return std::nullopt;
    int failure = 0;
    if (functions->setupterm(nullptr, STDOUT_FILENO, &failure) != OK) return std::nullopt;
    if (functions->tigetnum("colors") < 8) return std::nullopt;
    ColourCapabilities found;
    found.foreground_capability = capability(*functions, "setaf");
    found.reset_capability = capability(*functions, "sgr0");
    if (found.foreground_capability.empty() || found.reset_capability.empty()) return std::nullopt;
    return found;
  }();
  return loaded;
}

std::string foreground_sequence(const std::string& capability, int colour) {
  const Tinfo* functions = tinfo();
  if (functions == nullptr) return "";
  // tiparm fills a static buffer: one caller at a time.
  static std::mutex lock;
  std::scoped_lock guard(lock);
  const char* text = functions->tiparm(capability.c_str(), colour);
  return text != nullptr ? text : "";
}

}  // namespace bridle::platform::terminfo
