#pragma once

#include <string_view>

namespace bridle::runner {

/// Whether a case's output already holds the text its framework gave of its
/// failure, so that the report need not add it. The reader's text ends its
/// lines in LF; output a Windows program writes in text mode ends them in
/// CR LF, and holds the same text all the same.
bool output_tells(std::string_view output, std::string_view text);

}  // namespace bridle::runner
