/*
 * Sends standard output to a temporary file by swapping the descriptor, which also catches writes
 * that bypass stdio. `take` restores the descriptor and returns the text.
 */
#include "bridle/harness/formats/stdout_capture.hpp"

#include <unistd.h>

#include <cstdio>

namespace bridle::testing {

StdoutCapture::StdoutCapture() {
  // Earlier buffered text must reach the real output, not the file.
  std::fflush(stdout);
  FILE* file = std::tmpfile();
  file_ = ::dup(::fileno(file));
  std::fclose(file);
  saved_ = ::dup(STDOUT_FILENO);
  ::dup2(file_, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() { take(); }

std::string StdoutCapture::take() {
  // A second call, such as the destructor's, finds -1 and does nothing.
  if (saved_ < 0) return {};
  std::fflush(stdout);
  ::dup2(saved_, STDOUT_FILENO);
  ::close(saved_);
  saved_ = -1;
  std::string text;
  ::lseek(file_, 0, SEEK_SET);
  char chunk[4096];
  for (ssize_t got; (got = ::read(file_, chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<std::size_t>(got));
  ::close(file_);
  return text;
}

}  // namespace bridle::testing
