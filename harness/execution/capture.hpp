#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "bridle/platform/platform_error.hpp"

namespace bridle {

/// The bytes one case printed, behind a lock: the case's thread appends, its
/// runner takes them once capture has stopped.
class CaptureBuffer {
 public:
  void append(std::string_view bytes);
  /// Hands the bytes over, leaving the buffer empty.
  std::string take();
  /// The bytes so far, for a process about to die: the lock is taken when it
  /// is free and never given back; empty when another holds it.
  std::string_view view_for_last_words() noexcept;
  /// A copy of the bytes so far, for another thread; empty when the lock is
  /// held, since the case may hold it for good.
  std::string snapshot();

 private:
  std::mutex lock_;
  std::string bytes_;
};

/// Routes `std::cout`, `std::cerr` and `std::clog` through the harness, so that
/// each thread's printing goes to that thread's capture buffer while it has one
/// and to the process's standard streams otherwise. Idempotent.
void install_capturing_streams();

/// Directs the calling thread's printing into `buffer` for the scope's life.
class CaptureScope {
 public:
  explicit CaptureScope(std::shared_ptr<CaptureBuffer> buffer);
  ~CaptureScope();
  CaptureScope(const CaptureScope&) = delete;
  CaptureScope& operator=(const CaptureScope&) = delete;
};

/// Makes a running case's buffer findable by its name, for as long as the
/// scope lives: what a case past its deadline printed so far is read from
/// another thread before the case is killed.
class LiveCapture {
 public:
  LiveCapture(std::string_view case_name, std::shared_ptr<CaptureBuffer> buffer);
  ~LiveCapture();
  LiveCapture(const LiveCapture&) = delete;
  LiveCapture& operator=(const LiveCapture&) = delete;

 private:
  std::string name_;
};

/// What the running case of that name has printed so far, where it is
/// published and its buffer is free.
std::string output_so_far_of(std::string_view case_name);

/// The calling thread's capture buffer, or null; safe in a signal handler.
CaptureBuffer* current_capture_buffer() noexcept;

/// Gives `std::cout`, `std::cerr` and `std::clog` back the flags, precision,
/// width, fill and state they had when the streams were installed, where a
/// case changed them. Cases running at once share these objects: a stream is
/// written only when it differs, which a case that behaves never makes it.
void restore_standard_stream_state();

/// Stops capturing on the calling thread and hands its buffer over.
std::shared_ptr<CaptureBuffer> stop_current_capture();

/// Writes a report's bytes to standard output in one piece: a case printing
/// past capture at the same moment (--no-capture, or a thread it started)
/// lands before or after them, never inside.
std::expected<void, platform::PlatformError> write_report_bytes(std::string_view bytes);

/// Writes to the thread's capture buffer when it has one, else to standard error.
void write_captured_or_stderr(std::string_view bytes);

/// Blocks every later direct write to the standard streams, for good. Used
/// when the process is about to end abnormally.
void freeze_standard_streams();

}  // namespace bridle
