#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "bridle/harness/settings/options.hpp"

namespace bridle {

/// The one long option a mistyped name most likely meant: a name a letter
/// or two away from it (a letter missing, extra, wrong or two swapped), or
/// the start of it. None where no option is that close, or where two are
/// equally close.
std::optional<std::string_view> option_meant(std::string_view typed,
                                             std::span<const OptionSpec> table);

}  // namespace bridle
