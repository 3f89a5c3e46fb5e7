#include "bridle/harness/capture.hpp"

#include <cstdio>
#include <iostream>
#include <streambuf>
#include <utility>

#include "bridle/platform/terminal.hpp"

namespace harness {
namespace {

thread_local std::shared_ptr<CaptureBuffer> thread_capture;

// Serialises direct writes to the process's standard streams; holding it for
// good silences every other thread.
std::mutex& direct_write_lock() {
  static std::mutex lock;
  return lock;
}

void write_direct(platform::StdStream stream, std::string_view bytes) {
  std::scoped_lock lock(direct_write_lock());
  // Printing has nowhere to report a failure; a lost case line is not fatal.
  (void)platform::write_all(stream, bytes);
}

/// An unbuffered stream buffer that sends every write to the writing thread's
/// capture buffer or straight to a standard stream. Having no buffer of its
/// own, it is safe to write from many threads at once.
class DispatchingBuffer final : public std::streambuf {
 public:
  explicit DispatchingBuffer(platform::StdStream target) : target_(target) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char byte = traits_type::to_char_type(c);
    dispatch({&byte, 1});
    return c;
  }

  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    dispatch({bytes, static_cast<std::size_t>(count)});
    return count;
  }

 private:
  void dispatch(std::string_view bytes) {
    if (thread_capture) {
      thread_capture->append(bytes);
    } else {
      write_direct(target_, bytes);
    }
  }

  platform::StdStream target_;
};

}  // namespace

void CaptureBuffer::append(std::string_view bytes) {
  std::scoped_lock lock(lock_);
  bytes_.append(bytes);
}

std::string CaptureBuffer::take() {
  std::scoped_lock lock(lock_);
  return std::exchange(bytes_, {});
}

void install_capturing_streams() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    // Never destroyed: the standard streams flush through them at exit, after
    // every static of this file is gone.
    static auto* output = new DispatchingBuffer(platform::StdStream::output);
    static auto* error = new DispatchingBuffer(platform::StdStream::error);
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::cout.rdbuf(output);
    std::cerr.rdbuf(error);
    std::clog.rdbuf(error);
  });
}

CaptureScope::CaptureScope(std::shared_ptr<CaptureBuffer> buffer) {
  thread_capture = std::move(buffer);
}

CaptureScope::~CaptureScope() { thread_capture.reset(); }

std::shared_ptr<CaptureBuffer> stop_current_capture() { return std::exchange(thread_capture, {}); }

void write_captured_or_stderr(std::string_view bytes) {
  if (thread_capture) {
    thread_capture->append(bytes);
  } else {
    write_direct(platform::StdStream::error, bytes);
  }
}

void freeze_standard_streams() {
  // Never unlocked: the process is about to end.
  direct_write_lock().lock();
}

}  // namespace harness
