/*
 * Moves and destruction shared by both platforms: -1 marks an object that owns nothing, so each
 * handle passes to one owner and is closed once.
 */
#include "bridle/platform/file.hpp"

#include <utility>

namespace bridle::platform {

OutputFile::OutputFile(OutputFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != -1) close_native(handle_);
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (handle_ != -1) close_native(handle_);
}

}  // namespace bridle::platform
