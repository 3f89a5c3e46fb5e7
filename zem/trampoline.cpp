/*
 * Finds another installed copy through a JSON manifest under the home directory and runs it with
 * the same arguments. A lookup step that fails yields nothing, and the caller then carries on with
 * its own run. The guard is checked before the lookup, so a forwarded copy does not read the
 * manifest in the normal build.
 */
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "bridle/platform/process.hpp"
#include "handoff/handoff.hpp"
#include "zem/zem.hpp"

namespace zem {
std::optional<std::filesystem::path> handoff_target() {
  auto home = home_directory();
  if (!home) return std::nullopt;
  std::ifstream file(handoff::manifest_path(*home), std::ios::binary);
  if (!file) return std::nullopt;
  std::stringstream text;
  text << file.rdbuf();
  // A manifest that is not JSON gives no hand-off, and no message either.
  auto manifest = nlohmann::json::parse(text.str(), nullptr, false);
  if (manifest.is_discarded()) return std::nullopt;
  auto install_path = handoff::extract_install_path(manifest);
  if (!install_path) return std::nullopt;

  auto target = std::filesystem::path(std::string(*install_path)) / "zem.exe";
  std::error_code failure;
  // The error_code overload turns a failed file check into false instead of an exception.
  if (!std::filesystem::is_regular_file(target, failure)) return std::nullopt;
  auto self = bridle::platform::current_executable();
  // When the running executable's path is unknown, a self-launch cannot be ruled out, so there is
  // no hand-off.
  if (!self || handoff::is_same_file(target, *self)) return std::nullopt;
  return target;
}

std::optional<int> trampoline(const std::vector<std::string>& arguments) {
  // Presence alone counts: a guard set to "0" still stops forwarding.
  if (variable("PEXA_TRAMPOLINE_GUARD") && !has_fault("ignores_guard")) return std::nullopt;
  if (has_fault("no_trampoline")) return std::nullopt;
  auto target = handoff_target();
  if (!target) return std::nullopt;

  std::cerr << "HANDOFF: trampoline -> " << target->string() << std::endl;
  // The guard keeps the forwarded copy from forwarding again.
  bridle::platform::Command command{
      *target, arguments, {{"PEXA_TRAMPOLINE_GUARD", "1"}, {"ZEM_HANDOFF_CHILD", "1"}}};
  auto forwarded = bridle::platform::run_in_place_of_this_process(command);
  if (forwarded) return *forwarded;
  std::cerr << (bridle::platform::replaces_process_in_place() ? "trampoline exec failed: "
                                                              : "trampoline spawn failed: ")
            << forwarded.error().message() << std::endl;
  // A failed start is reported but not fatal; the empty result lets main run the command locally.
  return std::nullopt;
}

}  // namespace zem
