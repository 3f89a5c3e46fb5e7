/*
 * Turns a list of arguments into one Windows command line. The first entry, the program, goes into
 * bare quotes; each later one passes through the argument quoting, which counts every run of
 * backslashes and writes it out according to what follows it.
 */
#include "bridle/platform/quoting_win32.hpp"

namespace bridle::platform::win32 {

std::wstring quote_argument(std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    return std::wstring(argument);
  }
  std::wstring quoted = L"\"";
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    while (i < argument.size() && argument[i] == L'\\') {
      ++backslashes;
      ++i;
    }
    if (i == argument.size()) {
      // Backslashes before the closing quote are doubled so that they stay.
      quoted.append(backslashes * 2, L'\\');
      break;
    }
    if (argument[i] == L'"') {
      // For `a\\"b` the run is 2, so 5 backslashes go before the quote: two pairs and the one that
      // escapes it.
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    quoted.push_back(argument[i]);
  }
  quoted.push_back(L'"');
  return quoted;
}

std::wstring build_command_line(const std::vector<std::wstring>& arguments) {
  std::wstring line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i == 0) {
      line += L"\"" + arguments[0] + L"\"";
    } else {
      line += L" " + quote_argument(arguments[i]);
    }
  }
  return line;
}

}  // namespace bridle::platform::win32
