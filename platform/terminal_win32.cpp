#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cwchar>
#include <optional>
#include <string_view>

#include "bridle/platform/handle_win32.hpp"
#include "bridle/platform/interrupt.hpp"
#include "bridle/platform/terminal.hpp"

namespace bridle::platform {
namespace {

HANDLE handle_of(StdStream stream) {
  return GetStdHandle(stream == StdStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

/// The pipe through which a Unix-like shell on Windows (MSYS, Cygwin) gives a
/// program its terminal: named "\msys-...-pty..." or "\cygwin-...-pty...".
bool is_shell_pseudo_terminal(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_PIPE) return false;
  struct {
    FILE_NAME_INFO info;
    wchar_t rest[MAX_PATH];
  } name{};
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, &name, sizeof name)) return false;
  std::wstring_view text(name.info.FileName, name.info.FileNameLength / sizeof(wchar_t));
  bool shell = text.find(L"msys-") != std::wstring_view::npos ||
               text.find(L"cygwin-") != std::wstring_view::npos;
  return shell && text.find(L"-pty") != std::wstring_view::npos;
}

/// Colour through the console's text attributes.
class ConsoleTerminal final : public ColourTerminal {
 public:
  ConsoleTerminal(HANDLE console, WORD original) : console_(console), original_(original) {}

  std::expected<void, PlatformError> set_foreground(Colour colour) override {
    WORD foreground = colour == Colour::red     ? FOREGROUND_RED
                      : colour == Colour::green ? FOREGROUND_GREEN
                                                : FOREGROUND_RED | FOREGROUND_GREEN;
    WORD attributes = static_cast<WORD>((original_ & ~0x0F) | foreground | FOREGROUND_INTENSITY);
    if (!SetConsoleTextAttribute(console_, attributes))
      return std::unexpected(last_error("SetConsoleTextAttribute"));
    return {};
  }

  std::expected<void, PlatformError> reset() override {
    if (!SetConsoleTextAttribute(console_, original_))
      return std::unexpected(last_error("SetConsoleTextAttribute"));
    return {};
  }

 private:
  HANDLE console_;
  WORD original_;
};

}  // namespace

std::expected<void, PlatformError> write_all(StdStream stream, std::string_view bytes) {
  hold_if_interrupted();
  return write_every_byte(handle_of(stream), bytes);
}

bool is_terminal(StdStream stream) {
  HANDLE handle = handle_of(stream);
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) || is_shell_pseudo_terminal(handle);
}

// A console tells its window's width; a shell's pseudo-terminal (a pipe to
// Windows) does not, and gets 0.
std::size_t terminal_columns(StdStream stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(handle_of(stream), &info)) return 0;
  return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

void reserve_standard_streams() {
  // A missing standard handle is null on Windows; files never take its place.
}

void ignore_broken_pipe() {
  // Windows has no broken-pipe signal: a write to a closed pipe fails.
}

void use_binary_standard_streams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::unique_ptr<ColourTerminal> ColourTerminal::open_stdout() {
  // Kept once per process: reset restores the attributes of the run's start.
  static const std::optional<WORD> original = []() -> std::optional<WORD> {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return std::nullopt;
    return info.wAttributes;
  }();
  if (!original) return nullptr;
  return std::make_unique<ConsoleTerminal>(GetStdHandle(STD_OUTPUT_HANDLE), *original);
}

}  // namespace bridle::platform
