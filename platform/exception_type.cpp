#include "bridle/platform/exception_type.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace bridle::platform {

// Both toolchains the project builds with (GCC on Linux and MinGW-w64) keep
// the Itanium C++ ABI, which names the exception in flight.
std::string current_exception_type_name() {
  std::type_info* type = abi::__cxa_current_exception_type();
  return type != nullptr ? readable_type_name(*type) : "unknown";
}

std::string readable_type_name(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? name.get() : type.name();
}

}  // namespace bridle::platform
