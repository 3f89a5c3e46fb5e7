#pragma once

#include "bridle/harness/case.hpp"

namespace bridle {

/// Names the case that the calling thread runs, for the scope's life: what
/// reports an end the case caused (a crash, an exit, an uncaught failure)
/// reads it there.
class CaseOnThread {
 public:
  explicit CaseOnThread(const CaseDescriptor& descriptor);
  ~CaseOnThread();
  CaseOnThread(const CaseOnThread&) = delete;
  CaseOnThread& operator=(const CaseOnThread&) = delete;
};

/// The descriptor of the case the calling thread runs, or null. Safe in a
/// signal handler.
const CaseDescriptor* case_on_thread();

}  // namespace bridle
