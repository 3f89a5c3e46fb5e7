#include "bridle/harness/formats/report_output.hpp"

#include <utility>

#include "bridle/harness/execution/capture.hpp"

namespace bridle {

ReportSink standard_output_sink() { return write_report_bytes; }

ReportSink file_sink(platform::OutputFile file) {
  // Shared: a sink is copied, the file it writes to is one.
  auto shared = std::make_shared<platform::OutputFile>(std::move(file));
  return [shared](std::string_view bytes) { return shared->write(bytes); };
}

ReportOutput::ReportOutput(std::unique_ptr<platform::ColourTerminal> terminal)
    : sink_(standard_output_sink()), terminal_(std::move(terminal)) {}

ReportOutput::ReportOutput(ReportSink sink) : sink_(std::move(sink)) {}

namespace {

/// Held bytes past this go out without waiting for the flush.
constexpr std::size_t kMostHeld = 64 * 1024;

}  // namespace

Status ReportOutput::write(std::string_view text) {
  if (auto done = end_case_line(); !done) return done;
  return put(text);
}

Status ReportOutput::write_case_output(std::string_view bytes) {
  if (bytes.empty()) return {};
  // Only the last byte counts: "abc" leaves the line open, "abc\n" does not. Empty output returned
  // earlier, so the flag keeps its state and `back` has a byte to read.
  case_line_open_ = bytes.back() != '\n';
  return put(bytes);
}

Status ReportOutput::end_case_line() {
  if (!case_line_open_) return {};
  case_line_open_ = false;
  return put("\n");
}

Status ReportOutput::put(std::string_view bytes) {
  if (!held_) return sink_(bytes);
  held_->append(bytes);
  // Exactly 65536 held bytes still wait; one more sends them all.
  return held_->size() > kMostHeld ? flush_held() : Status();
}

void ReportOutput::hold_writes() {
  // A repeated call must not emplace again, which would discard the bytes already waiting.
  if (!terminal_ && !held_) held_.emplace();
}

Status ReportOutput::flush_held() {
  if (!held_ || held_->empty()) return {};
  // Leaves an empty string behind, so holding stays on. The bytes leave the buffer even if the
  // sink then fails.
  std::string bytes = std::exchange(*held_, {});
  return sink_(bytes);
}

Status ReportOutput::stop_holding() {
  Status flushed = flush_held();
  // Runs even after a failed flush, so later writes go directly to the sink.
  held_.reset();
  return flushed;
}

Status ReportOutput::write_coloured(std::string_view text, platform::Colour colour) {
  if (!terminal_) return write(text);
  // Ends the open line before the colour is set, so the line feed stays outside the coloured
  // stretch.
  if (auto done = end_case_line(); !done) return done;
  if (auto done = terminal_->set_foreground(colour); !done) return done;
  if (auto done = write(text); !done) return done;
  return terminal_->reset();
}

Status ReportOutput::write_pieces(std::span<const Piece> pieces) {
  if (!terminal_) {
    std::size_t length = 0;
    for (const Piece& piece : pieces) length += piece.text.size();
    std::string line;
    line.reserve(length);
    for (const Piece& piece : pieces) line += piece.text;
    return write(line);
  }
  for (const Piece& piece : pieces) {
    if (piece.text.empty()) continue;
    auto done = piece.colour ? write_coloured(piece.text, *piece.colour) : write(piece.text);
    if (!done) return done;
  }
  return {};
}

std::unique_ptr<platform::ColourTerminal> colour_terminal_for(const Settings& settings) {
  bool on = false;
  switch (settings.color) {
    case ColorChoice::always:
      on = true;
      break;
    case ColorChoice::never:
      on = false;
      break;
    case ColorChoice::automatic:
      on = !settings.no_capture && platform::is_terminal(platform::StdStream::output);
      break;
  }
  return on ? platform::ColourTerminal::open_stdout() : nullptr;
}

}  // namespace bridle
