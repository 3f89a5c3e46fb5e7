/*
 * Builds errors in the system category from errno, which must be read before another call
 * overwrites it.
 */
#include <cerrno>

#include "bridle/platform/platform_error.hpp"

namespace bridle::platform {

PlatformError last_error(std::string call) { return make_error(std::move(call), errno); }

PlatformError make_error(std::string call, int system_code) {
  return {std::move(call), std::error_code(system_code, std::system_category())};
}

}  // namespace bridle::platform
