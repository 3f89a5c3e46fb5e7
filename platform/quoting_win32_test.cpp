/*
 * Checks the quoting from both sides: a splitter written here takes a built command line apart,
 * and the result must equal the arguments that went in; on Windows the system's splitter must
 * agree on the same line. A second test pins exact quoted texts, since needless quotes would also
 * survive a round trip unnoticed.
 */
#include "bridle/platform/quoting_win32.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

/// Splits a command line by the documented rules of the C runtime: 2n
/// backslashes before a quote give n and toggle quoting, 2n+1 give n and a
/// literal quote, other backslashes are literal.
std::vector<std::wstring> split(std::wstring_view line) {
  std::vector<std::wstring> arguments;
  std::size_t i = 0;
  // The program: up to the next blank, quotes only delimiting.
  std::wstring program;
  bool quoted = false;
  // A blank ends the program only outside quotes, and backslashes are ordinary characters here, so
  // `"C:\dir with space\zem.exe"` comes out whole.
  for (; i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t')); ++i) {
    if (line[i] == L'"') {
      quoted = !quoted;
    } else {
      program += line[i];
    }
  }
  arguments.push_back(program);
  while (i < line.size()) {
    while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
    // Blanks at the end of the line must not add an empty argument.
    if (i == line.size()) break;
    std::wstring argument;
    quoted = false;
    while (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == L'\\') {
        ++backslashes;
        ++i;
      }
      if (i < line.size() && line[i] == L'"') {
        argument.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          argument += L'"';
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        argument.append(backslashes, L'\\');
        // What follows the backslashes may be the blank that ends the argument, as after
        // `trailing\`. It is then left for the loop condition to see instead of being copied.
        if (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t')))
          argument += line[i++];
      }
    }
    // A bare `""` toggles quoting twice and adds no text, so the empty argument still arrives here
    // and is kept.
    arguments.push_back(argument);
  }
  return arguments;
}

// Every argument survives the trip through a command line unchanged.
TEST(Win32Quoting, ArgumentsRoundTrip) {
  const std::vector<std::wstring> arguments = {L"C:\\dir with space\\zem.exe",
                                               L"",
                                               L"plain",
                                               L"two words",
                                               L"\"quoted\"",
                                               L"trailing\\",
                                               L"C:\\dir with space\\",
                                               L"a\\\\\"b",
                                               L"\\\\server\\share\\",
                                               L"tab\there",
                                               L"x\"y z\"",
                                               L"\u00fc\u20ac\u4e2d",
                                               L"--pulse-interval"};
  std::wstring line = bridle::platform::win32::build_command_line(arguments);
  EXPECT_EQ(split(line), arguments);
#ifdef _WIN32
  // The system's own splitter agrees.
  using Split = LPWSTR*(WINAPI*)(LPCWSTR, int*);
  HMODULE shell = LoadLibraryW(L"shell32.dll");
  auto command_line_to_argv =
      reinterpret_cast<Split>(reinterpret_cast<void*>(GetProcAddress(shell, "CommandLineToArgvW")));
  ASSERT_NE(command_line_to_argv, nullptr);
  int count = 0;
  LPWSTR* split_by_system = command_line_to_argv(line.c_str(), &count);
  ASSERT_EQ(static_cast<std::size_t>(count), arguments.size());
  for (int i = 0; i < count; ++i)
    EXPECT_EQ(std::wstring(split_by_system[i]), arguments[static_cast<std::size_t>(i)]);
  // The array and its strings are one allocation, so a single call frees them all.
  LocalFree(split_by_system);
#endif
}

TEST(Win32Quoting, PlainArgumentsStayPlain) {
  EXPECT_EQ(bridle::platform::win32::quote_argument(L"list"), L"list");
  EXPECT_EQ(bridle::platform::win32::quote_argument(L""), L"\"\"");
  // The blank forces quotes, and the last backslash is doubled so that it does not escape the
  // closing one.
  EXPECT_EQ(bridle::platform::win32::quote_argument(L"a b\\"), L"\"a b\\\\\"");
}

}  // namespace
