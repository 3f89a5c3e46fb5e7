#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <string_view>

#include "bridle/platform/platform_error.hpp"

namespace bridle::platform {

enum class StdStream { output, error };

/// Writes every byte to the process's standard output or error, unbuffered.
std::expected<void, PlatformError> write_all(StdStream stream, std::string_view bytes);

/// Whether the stream is an interactive terminal.
bool is_terminal(StdStream stream);

/// How many columns the terminal of the stream has, or 0 when it is no
/// terminal or does not tell.
std::size_t terminal_columns(StdStream stream);

/// Opens each of the standard descriptors 0, 1 and 2 that the process was
/// started without on the null device, so that no file opened later takes its
/// place; it is opened the wrong way round (input for writing, outputs for
/// reading), so that using it fails as using a closed stream would. Nothing to
/// do where handles are not numbered that way (Windows).
void reserve_standard_streams();

/// Ignores the broken-pipe signal, so that writing to a closed pipe is an error
/// the caller sees instead of the end of the process.
void ignore_broken_pipe();

/// Makes the C library write `\n` as it is on standard output and error,
/// where it would otherwise translate line ends.
void use_binary_standard_streams();

/// Foreground colours of the standard eight-colour palette.
enum class Colour { red = 1, green = 2, yellow = 3 };

/// Colour on standard output, through the terminal description or the console.
class ColourTerminal {
 public:
  /// The colour terminal of standard output, or null when it offers no colour.
  static std::unique_ptr<ColourTerminal> open_stdout();
  virtual ~ColourTerminal() = default;

  virtual std::expected<void, PlatformError> set_foreground(Colour colour) = 0;
  /// Restores the attributes the terminal had before the first colour.
  virtual std::expected<void, PlatformError> reset() = 0;
};

}  // namespace bridle::platform
