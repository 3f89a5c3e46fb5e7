/*
 * Scoped changes to process-wide state, an environment variable and the target of descriptor 1:
 * constructors save the old state before replacing it, and destructors put it back.
 */
#include "harness/test_support.hpp"

#include <cstdlib>

namespace harness::testing {
namespace {

void set(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  // The C runtime has no empty values: setting "" removes the variable.
  _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
#endif
}

}  // namespace

EnvironmentOverride::EnvironmentOverride(std::string name, std::optional<std::string> value)
    : name_(std::move(name)) {
  // Copied before `set`, which may overwrite the text `getenv` points to.
  if (const char* old = std::getenv(name_.c_str())) previous_ = old;
  set(name_, value);
}

EnvironmentOverride::~EnvironmentOverride() { set(name_, previous_); }

}  // namespace harness::testing

#include <unistd.h>

#include <cstdio>

namespace harness::testing {

StdoutCapture::StdoutCapture() {
  // Text buffered before the capture still belongs to the real output.
  std::fflush(stdout);
  FILE* file = std::tmpfile();
  // The duplicate keeps the temporary file open after `fclose` closes its own descriptor.
  file_ = ::dup(::fileno(file));
  std::fclose(file);
  saved_ = ::dup(STDOUT_FILENO);
  ::dup2(file_, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() { take(); }

std::string StdoutCapture::take() {
  // Already restored: the destructor after an explicit call does nothing.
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

}  // namespace harness::testing
