#include "bridle/harness/drivers/xml_case_reader.hpp"

#include <charconv>

namespace bridle {

namespace {

/// Each line of the text trimmed, the lines joined again, so that a
/// reporter's indentation does not end up in the failure text.
std::string without_indentation(std::string_view text) {
  std::string out;
  text = trimmed(text);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (!out.empty()) out += '\n';
    out += trimmed(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

class XmlCaseReader final : public ReporterReader {
 public:
  explicit XmlCaseReader(const XmlReporterShape& shape) : shape_(shape) {}

  std::vector<CaseEvent> feed(std::string_view bytes) override { return take(xml_.feed(bytes)); }

  std::vector<CaseEvent> finish() override { return take(xml_.finish()); }

  std::optional<std::string> running_case() const override { return running_; }

 private:
  std::vector<CaseEvent> take(const std::vector<XmlEvent>& pieces) {
    std::vector<CaseEvent> events;
    for (const auto& piece : pieces) take_one(piece, events);
    return events;
  }

  void take_one(const XmlEvent& piece, std::vector<CaseEvent>& events) {
    using Kind = XmlEvent::Kind;
    if (piece.kind == Kind::start) {
      open_elements_.push_back(piece.name);
      if (piece.name == shape_.case_element && !running_ && !left_out_depth_) {
        if (shape_.left_out && shape_.left_out(piece)) {
          left_out_depth_ = open_elements_.size();
          return;
        }
        start_case(piece, events);
        return;
      }
      if (!running_) return;
      if (auto verdict = shape_.verdict_of(piece)) verdict_ = verdict;
      const bool failure = shape_.is_failure(piece);
      if (!note_depth_ && (failure || (shape_.is_skip && shape_.is_skip(piece)))) {
        note_depth_ = open_elements_.size();
        note_is_failure_ = failure;
        auto& note = (failure ? failures_ : skips_).emplace_back(piece.attribute("filename"));
        if (const auto line = piece.attribute("line"); !line.empty())
          note += ":" + std::string{line};
        if (!note.empty()) note += ":";
        if (const auto type = piece.attribute("type"); !type.empty())
          note += " " + std::string{type};
      }
      return;
    }
    if (piece.kind == Kind::text) {
      if (!note_depth_) return;
      const auto text = without_indentation(piece.text);
      if (text.empty()) return;
      const bool expanded = !open_elements_.empty() && open_elements_.back() == "Expanded";
      auto& note = (note_is_failure_ ? failures_ : skips_).back();
      if (!note.empty()) note += expanded ? "\n  with expansion: " : "\n  ";
      note += text;
      return;
    }
    const std::size_t depth = open_elements_.size();
    if (!open_elements_.empty()) open_elements_.pop_back();
    if (left_out_depth_ == depth) {
      left_out_depth_ = 0;
      return;
    }
    if (note_depth_ == depth) note_depth_ = 0;
    if (running_ && case_depth_ == depth) end_case(events);
  }

  void start_case(const XmlEvent& piece, std::vector<CaseEvent>& events) {
    running_ = std::string{piece.attribute("name")};
    case_depth_ = open_elements_.size();
    verdict_.reset();
    failures_.clear();
    skips_.clear();
    CaseEvent event;
    event.kind = CaseEvent::Kind::started;
    event.name = *running_;
    events.push_back(std::move(event));
  }

  void end_case(std::vector<CaseEvent>& events) {
    CaseEvent event;
    event.kind = CaseEvent::Kind::ended;
    event.name = std::move(*running_);
    running_.reset();
    event.verdict = verdict_.value_or(CaseVerdict::failed);
    const auto& notes = event.verdict == CaseVerdict::skipped ? skips_ : failures_;
    if (event.verdict != CaseVerdict::passed) {
      for (const auto& note : notes) {
        if (!event.failure_text.empty()) event.failure_text += '\n';
        event.failure_text += note;
      }
    }
    events.push_back(std::move(event));
  }

  XmlReporterShape shape_;
  XmlStream xml_;
  std::vector<std::string> open_elements_;
  std::optional<std::string> running_;
  std::size_t case_depth_ = 0;
  std::size_t left_out_depth_ = 0;
  std::size_t note_depth_ = 0;
  std::optional<CaseVerdict> verdict_;
  std::vector<std::string> failures_;
  std::vector<std::string> skips_;
  /// Whether the note being read is a failure's (else a skip's).
  bool note_is_failure_ = false;
};

}  // namespace

std::unique_ptr<ReporterReader> make_xml_case_reader(const XmlReporterShape& shape) {
  return std::make_unique<XmlCaseReader>(shape);
}

unsigned line_number(std::string_view text) {
  unsigned line = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), line);
  return error == std::errc{} && end == text.data() + text.size() ? line : 0;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace bridle
