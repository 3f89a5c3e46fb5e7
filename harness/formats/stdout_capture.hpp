#pragma once

#include <string>

namespace bridle::testing {

/// Sends everything written to the process's standard output (file
/// descriptor 1) to a temporary file until `take` hands it back.
class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  /// Restores standard output and returns what was written meanwhile.
  std::string take();

 private:
  int saved_ = -1;
  int file_ = -1;
};

}  // namespace bridle::testing
