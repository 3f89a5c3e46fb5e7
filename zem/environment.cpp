/*
 * Looks up environment variables afresh on each call and derives the home and data folders from
 * them, taking the first variable that is set. The paths are not checked for existence.
 */
#include <cstdlib>

#include "zem/zem.hpp"

namespace zem {

// A variable set to an empty value still counts as set. The value is copied, since a later change
// to the environment may invalidate getenv's pointer.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> home_directory() {
  if (auto home = variable("HOME")) return std::filesystem::path(*home);
  if (auto profile = variable("USERPROFILE")) return std::filesystem::path(*profile);
  return std::nullopt;
}

std::optional<std::filesystem::path> data_directory() {
  if (auto data = variable("PEXA_HOME")) return std::filesystem::path(*data);
  if (auto home = home_directory()) return *home / ".pexa";
  return std::nullopt;
}

}  // namespace zem
