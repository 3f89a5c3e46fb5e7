#include "bridle/harness/supervised/command_inbox.hpp"

#include <thread>
#include <utility>

namespace bridle {

CommandInbox::CommandInbox(platform::WorkerPipes& pipes, std::shared_ptr<ResultQueue> wake,
                           std::size_t low_water, std::function<void(std::size_t)> tell_output,
                           bool read_by_loop)
    : pipes_(pipes),
      wake_(read_by_loop ? nullptr : std::move(wake)),
      low_water_(low_water),
      tell_output_(std::move(tell_output)) {
  // The first commands are on their way as the worker starts: read here,
  // they need not wait for the reader's thread to be scheduled.
  if (read_once() && !read_by_loop) {
    std::thread([this] {
      while (read_once()) {
      }
    }).detach();
  }
}

void CommandInbox::read_here() {
  if (!ended_) read_once();
}

void CommandInbox::refuse_more() {
  std::scoped_lock lock(lock_);
  refusing_ = true;
  dropped_ = dropped_ || !waiting_.empty();
  waiting_.clear();
}

bool CommandInbox::dropped_any() {
  std::scoped_lock lock(lock_);
  return dropped_;
}

bool CommandInbox::nothing_waits() {
  std::scoped_lock lock(lock_);
  return waiting_.empty();
}

bool CommandInbox::starving(std::size_t running) {
  std::scoped_lock lock(lock_);
  return waiting_.size() <= running + low_water_;
}

bool CommandInbox::starving_unasked(std::size_t running) {
  std::scoped_lock lock(lock_);
  if (asked_ || waiting_.size() > running + low_water_) return false;
  asked_ = true;
  return true;
}

bool CommandInbox::read_once() {
  auto read = pipes_.read_commands();
  if (!read || read->empty()) {
    {
      std::scoped_lock lock(lock_);
      ended_ = true;
    }
    if (wake_) wake_->push(CompletedCase{});
    return false;
  }
  pending_ += *read;
  auto commands = worker_protocol::take_run_commands(pending_);
  for (const auto& command : commands) {
    if (command.tell_output) tell_output_(command.sequence);
  }
  std::erase_if(commands, [](const auto& command) { return command.tell_output; });
  {
    std::scoped_lock lock(lock_);
    if (refusing_) {
      dropped_ = dropped_ || !commands.empty();
    } else {
      waiting_.insert(waiting_.end(), commands.begin(), commands.end());
    }
    if (!commands.empty()) asked_ = false;
  }
  if (wake_) wake_->push(CompletedCase{});
  return true;
}

}  // namespace bridle
