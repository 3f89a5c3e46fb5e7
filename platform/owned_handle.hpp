#pragma once

#include <utility>

namespace bridle::platform {

/// A system handle that closes itself. `Traits` gives its type, the value
/// that means none (`invalid`), and how to close one (`close`).
template <class Traits>
class OwnedHandle {
 public:
  using Native = typename Traits::Native;

  OwnedHandle() = default;
  explicit OwnedHandle(Native handle) : handle_(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, Traits::invalid)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, Traits::invalid);
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }

  Native get() const { return handle_; }
  /// Where a system call that opens one can put it.
  Native* out() { return &handle_; }
  bool valid() const { return Traits::is_valid(handle_); }
  void reset() noexcept {
    if (valid()) Traits::close(handle_);
    handle_ = Traits::invalid;
  }

 private:
  Native handle_ = Traits::invalid;
};

}  // namespace bridle::platform
