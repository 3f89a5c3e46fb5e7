#pragma once

#include <optional>
#include <string>

namespace harness::testing {

/// Sets (or unsets) an environment variable for the object's life.
class EnvironmentOverride {
 public:
  EnvironmentOverride(std::string name, std::optional<std::string> value);
  ~EnvironmentOverride();
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace harness::testing

namespace harness::testing {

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

}  // namespace harness::testing
