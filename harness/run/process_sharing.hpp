#pragma once

namespace bridle {

/// How the cases of a source share a worker process. Bridle's own cases
/// were written to run side by side; a suite written for a serial runner
/// (GoogleTest's) expects each case to have its process to itself, unless
/// its user says some or all of its cases may share one.
enum class ProcessSharing {
  /// Every case on a thread of its own, side by side with the others, in
  /// one worker process unless told otherwise: Bridle's own cases.
  side_by_side,
  /// Written for a serial runner, but every case may share its process
  /// but those the source refuses, which run alone on the worker's thread:
  /// one worker process unless told otherwise, its cases side by side.
  serial_all_may_share,
  /// Written for a serial runner: a worker process per processor unless
  /// told otherwise, each running its cases one after another on its own
  /// thread, but for the cases the source lets share a process, which run
  /// side by side on as many threads as there are processors.
  serial_some_may_share,
  /// Written for a serial runner: a worker process per processor unless
  /// told otherwise, each running its cases one after another on its own
  /// thread.
  serial,
};

}  // namespace bridle
