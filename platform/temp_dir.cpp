/*
 * Gives the directory handle its ownership: an empty path means it owns nothing, so moved-from and
 * already removed handles do nothing when released.
 */
#include "bridle/platform/temp_dir.hpp"

#include <utility>

#include "bridle/platform/in_flight.hpp"

namespace bridle::platform {

TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

TempDir::~TempDir() { remove(); }

void TempDir::remove() noexcept {
  if (path_.empty()) return;
  remove_tree(path_);
  // The entry is ended only after the removal was tried.
  in_flight::end_directory(path_);
  path_.clear();
}

}  // namespace bridle::platform
