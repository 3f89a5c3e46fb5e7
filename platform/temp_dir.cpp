#include "bridle/platform/temp_dir.hpp"

#include <utility>

#include "bridle/platform/in_flight.hpp"

namespace bridle::platform {

TemporaryPath::TemporaryPath(TemporaryPath&& other) noexcept
    : path_(std::exchange(other.path_, {})) {}

TemporaryPath& TemporaryPath::operator=(TemporaryPath&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

TemporaryPath::~TemporaryPath() { remove(); }

void TemporaryPath::remove() noexcept {
  if (path_.empty()) return;
  remove_tree(path_);
  in_flight::end_directory(path_);
  path_.clear();
}

}  // namespace bridle::platform
