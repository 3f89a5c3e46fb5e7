/*
 * Finds the plugin manifest below a home directory and walks its parsed JSON down to one string,
 * testing each value's type before stepping into it, so an unexpected shape gives nullopt instead
 * of a JSON exception.
 */
#include <nlohmann/json.hpp>

#include "handoff/handoff.hpp"

namespace handoff {

std::filesystem::path manifest_path(const std::filesystem::path& home) {
  return home / ".zozadi" / "plugins" / "installed_plugins.json";
}

std::optional<std::string_view> extract_install_path(const nlohmann::json& manifest) {
  if (!manifest.is_object()) return std::nullopt;
  auto plugins = manifest.find("plugins");
  if (plugins == manifest.end() || !plugins->is_object()) return std::nullopt;
  auto entries = plugins->find(kPluginId);
  if (entries == plugins->end() || !entries->is_array() || entries->empty()) return std::nullopt;
  // Only the first entry counts; later ones are never looked at.
  const nlohmann::json& first = entries->front();
  if (!first.is_object()) return std::nullopt;
  auto install_path = first.find("installPath");
  if (install_path == first.end() || !install_path->is_string()) return std::nullopt;
  // get_ref makes no copy, so the view dangles once the manifest is destroyed or this string
  // changes.
  return std::string_view(install_path->get_ref<const std::string&>());
}

}  // namespace handoff
