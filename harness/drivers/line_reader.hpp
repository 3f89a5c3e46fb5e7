#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridle/harness/drivers/framework_driver.hpp"

namespace bridle {

/// A reporter read a line at a time (GoogleTest's console, Bridle's JSON
/// events): the bytes are cut at line feeds, and a line not yet ended is
/// held until its end arrives or the stream ends.
class LineReporterReader : public ReporterReader {
 public:
  std::vector<CaseEvent> feed(std::string_view bytes) final;
  std::vector<CaseEvent> finish() final;
  std::optional<std::string> running_case() const final { return running_; }

 protected:
  /// The events one whole line completes, without its line feed.
  virtual void take_line(std::string_view line, std::vector<CaseEvent>& events) = 0;

  /// The case that has started and not ended.
  std::optional<std::string> running_;

 private:
  std::string pending_;
};

}  // namespace bridle
