#include "bridle/harness/execution/capture.hpp"

#include <cstdio>
#include <iostream>
#include <map>
#include <streambuf>
#include <utility>

#include "bridle/platform/terminal.hpp"

namespace bridle {
namespace {

thread_local std::shared_ptr<CaptureBuffer> thread_capture;

// Serialises direct writes to the process's standard streams; holding it for
// good silences every other thread.
std::mutex& direct_write_lock() {
  static std::mutex lock;
  return lock;
}

std::expected<void, platform::PlatformError> write_direct(platform::StdStream stream,
                                                          std::string_view bytes) {
  std::scoped_lock lock(direct_write_lock());
  return platform::write_all(stream, bytes);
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
      // Printing has nowhere to report a failure; a lost case line is not
      // fatal.
      (void)write_direct(target_, bytes);
    }
  }

  platform::StdStream target_;
};

/// A standard stream's formatting and state as the program started with them.
struct StreamState {
  std::ios_base::fmtflags flags;
  std::streamsize precision;
  std::streamsize width;
  char fill;
  std::ios_base::iostate exceptions;

  explicit StreamState(const std::ostream& stream)
      : flags(stream.flags()),
        precision(stream.precision()),
        width(stream.width()),
        fill(stream.fill()),
        exceptions(stream.exceptions()) {}

  void restore(std::ostream& stream) const {
    if (stream.flags() != flags) stream.flags(flags);
    if (stream.precision() != precision) stream.precision(precision);
    if (stream.width() != width) stream.width(width);
    if (stream.fill() != fill) stream.fill(fill);
    if (stream.exceptions() != exceptions) stream.exceptions(exceptions);
    if (!stream.good()) stream.clear();
  }
};

struct InitialStreams {
  StreamState out{std::cout};
  StreamState err{std::cerr};
  StreamState log{std::clog};
};

const InitialStreams& initial_streams() {
  static const InitialStreams* saved = new InitialStreams;
  return *saved;
}

}  // namespace

void CaptureBuffer::append(std::string_view bytes) {
  std::scoped_lock lock(lock_);
  bytes_.append(bytes);
}

std::string CaptureBuffer::take() {
  std::scoped_lock lock(lock_);
  return std::exchange(bytes_, {});
}

std::string_view CaptureBuffer::view_for_last_words() noexcept {
  if (!lock_.try_lock()) return {};
  return bytes_;
}

std::string CaptureBuffer::snapshot() {
  std::unique_lock lock(lock_, std::try_to_lock);
  return lock.owns_lock() ? bytes_ : std::string();
}

namespace {

struct LiveCaptures {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<CaptureBuffer>, std::less<>> by_name;
};

LiveCaptures& live_captures() {
  // Never destroyed: case threads may outlive the exit handlers.
  static auto* captures = new LiveCaptures;
  return *captures;
}

}  // namespace

LiveCapture::LiveCapture(std::string_view case_name, std::shared_ptr<CaptureBuffer> buffer)
    : name_(case_name) {
  std::scoped_lock lock(live_captures().lock);
  live_captures().by_name[name_] = std::move(buffer);
}

LiveCapture::~LiveCapture() {
  std::scoped_lock lock(live_captures().lock);
  live_captures().by_name.erase(name_);
}

std::string output_so_far_of(std::string_view case_name) {
  std::shared_ptr<CaptureBuffer> buffer;
  {
    std::scoped_lock lock(live_captures().lock);
    auto found = live_captures().by_name.find(case_name);
    if (found == live_captures().by_name.end()) return {};
    buffer = found->second;
  }
  return buffer->snapshot();
}

CaptureBuffer* current_capture_buffer() noexcept { return thread_capture.get(); }

void restore_standard_stream_state() {
  const InitialStreams& initial = initial_streams();
  initial.out.restore(std::cout);
  initial.err.restore(std::cerr);
  initial.log.restore(std::clog);
}

void install_capturing_streams() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    (void)initial_streams();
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

std::expected<void, platform::PlatformError> write_report_bytes(std::string_view bytes) {
  return write_direct(platform::StdStream::output, bytes);
}

void write_captured_or_stderr(std::string_view bytes) {
  if (thread_capture) {
    thread_capture->append(bytes);
  } else {
    (void)write_direct(platform::StdStream::error, bytes);
  }
}

void freeze_standard_streams() {
  // Never unlocked: the process is about to end.
  direct_write_lock().lock();
}

}  // namespace bridle
