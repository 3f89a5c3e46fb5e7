#pragma once

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "bridle/platform/handle_win32.hpp"
#include "bridle/platform/platform_error.hpp"
#include "bridle/platform/worker_process.hpp"

namespace bridle::platform {

struct WorkerProcess::State {
  Handle process;
  DWORD id = 0;
  Handle job;
  Handle commands;
  /// Relayed output, read by whoever asks, in order with the results.
  Handle output;
  bool reaped = false;

  // Results arrive on a thread of their own, so that a wait for them can
  // also end at a deadline.
  std::mutex lock;
  std::condition_variable arrived;
  std::string results;
  bool results_ended = false;
  bool results_ended_told = false;
  bool process_ended = false;
  std::optional<PlatformError> failure;
  std::thread reader;
  std::thread end_watch;

  ~State() {
    if (reader.joinable()) reader.join();
    if (end_watch.joinable()) end_watch.join();
  }

  /// Waits on its own thread for the process to end.
  void watch_end();
  /// Reads the result pipe on its own thread until it closes.
  void read_results(Handle pipe);
  /// The relayed output that waits, without waiting for more.
  std::string take_output();
};

}  // namespace bridle::platform
