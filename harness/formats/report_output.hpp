#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bridle/harness/formats/report_format.hpp"
#include "bridle/platform/file.hpp"
#include "bridle/platform/terminal.hpp"

namespace bridle {

/// Where a report's bytes go, written whole or failing with an output error.
using ReportSink = std::function<Status(std::string_view bytes)>;

/// Standard output, past the capture that holds what cases print.
ReportSink standard_output_sink();
/// A file that receives a second report of the run.
ReportSink file_sink(platform::OutputFile file);

/// The output a report format writes to: every write goes to its sink at
/// once, and coloured words go through the terminal when colour is on.
class ReportOutput {
 public:
  /// Standard output; `terminal` null means plain words.
  explicit ReportOutput(std::unique_ptr<platform::ColourTerminal> terminal = nullptr);
  /// Any sink, in plain words.
  explicit ReportOutput(ReportSink sink);

  /// A part of a report line, coloured or not.
  struct Piece {
    std::string text;
    std::optional<platform::Colour> colour;
  };

  Status write(std::string_view text);
  Status write_coloured(std::string_view text, platform::Colour colour);
  /// The pieces in order: one write when colour is off (a report line per
  /// case is the harness's most frequent write), else piece by piece with
  /// the colour changes between them.
  Status write_pieces(std::span<const Piece> pieces);

  /// Output of cases that capture does not hold (--no-capture), passed on as
  /// it comes. A report write that follows output ending inside a line
  /// starts on a line of its own, so that no report line is broken.
  Status write_case_output(std::string_view bytes);

  /// From now on writes wait in memory until `flush_held`: a supervising
  /// process writes what a batch of its worker's reports says at once, not
  /// a system call per line. With colour on nothing waits, since colour
  /// changes go to the terminal as they come.
  void hold_writes();
  /// Writes what waits.
  Status flush_held();
  /// Writes what waits, and holds nothing from now on.
  Status stop_holding();

 private:
  Status end_case_line();
  /// Every write of report and case output goes through here.
  Status put(std::string_view bytes);

  ReportSink sink_;
  std::unique_ptr<platform::ColourTerminal> terminal_;
  bool case_line_open_ = false;
  std::optional<std::string> held_;
};

/// The colour terminal of standard output when the choice and the settings
/// turn colour on, else null.
std::unique_ptr<platform::ColourTerminal> colour_terminal_for(const Settings& settings);

}  // namespace bridle
