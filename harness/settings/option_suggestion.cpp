#include "bridle/harness/settings/option_suggestion.hpp"

#include <algorithm>
#include <vector>

namespace bridle {
namespace {

/// Edits (a letter inserted, removed, replaced, or two neighbours swapped)
/// that turn `from` into `to`.
std::size_t edits_between(std::string_view from, std::string_view to) {
  const std::size_t columns = to.size() + 1;
  std::vector<std::size_t> rows(3 * columns);
  auto at = [&](std::size_t i, std::size_t j) -> std::size_t& {
    return rows[(i % 3) * columns + j];
  };
  for (std::size_t i = 0; i <= from.size(); ++i) {
    for (std::size_t j = 0; j <= to.size(); ++j) {
      if (i == 0 || j == 0) {
        at(i, j) = i + j;
        continue;
      }
      const std::size_t replace = from[i - 1] == to[j - 1] ? 0 : 1;
      std::size_t best = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + replace});
      if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1]) {
        best = std::min(best, at(i - 2, j - 2) + 1);
      }
      at(i, j) = best;
    }
  }
  return at(from.size(), to.size());
}

/// How far a name is from an option, where it is close enough to suggest.
std::optional<std::size_t> closeness(std::string_view typed, std::string_view name) {
  // Two letters away from a short word is another word.
  constexpr std::size_t kMostEdits = 2;
  constexpr std::size_t kShortestStart = 3;
  const std::size_t edits = edits_between(typed, name);
  if (edits <= kMostEdits && 2 * edits <= typed.size()) return edits;
  // Every option a name starts is as likely as another.
  if (typed.size() >= kShortestStart && name.starts_with(typed)) return kMostEdits + 1;
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> option_meant(std::string_view typed,
                                             std::span<const OptionSpec> table) {
  std::optional<std::string_view> meant;
  std::optional<std::size_t> best;
  bool tied = false;
  for (const OptionSpec& option : table) {
    if (option.long_name.empty()) continue;
    auto distance = closeness(typed, option.long_name);
    if (!distance) continue;
    if (!best || *distance < *best) {
      best = distance;
      meant = option.long_name;
      tied = false;
    } else if (*distance == *best) {
      tied = true;
    }
  }
  if (tied) return std::nullopt;
  return meant;
}

}  // namespace bridle
