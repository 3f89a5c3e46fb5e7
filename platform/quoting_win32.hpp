#pragma once

// Internal to the Windows sources, and tested on every platform: the command
// line that the C runtime and CommandLineToArgvW split back into exactly the
// given arguments.

#include <string>
#include <vector>

namespace bridle::platform::win32 {

/// One argument quoted so that it reads back unchanged: plain when it has no
/// blank or quote, otherwise in quotes, with backslashes doubled before a
/// quote or the closing quote, and each quote escaped.
std::wstring quote_argument(std::wstring_view argument);

/// The program in plain quotes (a path holds no quote), then every argument.
std::wstring build_command_line(const std::vector<std::wstring>& arguments);

}  // namespace bridle::platform::win32
