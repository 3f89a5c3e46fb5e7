#include <windows.h>

#include "bridle/platform/worker_process.hpp"

namespace platform {

// Windows runs every case in one process for now: no worker is started.
struct WorkerProcess::State {};

std::string signal_name(int) { return {}; }

bool WorkerProcess::supported() { return false; }

std::expected<WorkerProcess, PlatformError> WorkerProcess::start(const Options&) {
  return std::unexpected(make_error("CreateProcessW", ERROR_NOT_SUPPORTED));
}

WorkerProcess::WorkerProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
WorkerProcess::WorkerProcess(WorkerProcess&&) noexcept = default;
WorkerProcess& WorkerProcess::operator=(WorkerProcess&&) noexcept = default;
WorkerProcess::~WorkerProcess() = default;

std::expected<void, PlatformError> WorkerProcess::send(std::string_view) {
  return std::unexpected(make_error("WriteFile", ERROR_NOT_SUPPORTED));
}

void WorkerProcess::close_commands() {}

std::expected<WorkerProcess::Received, PlatformError> WorkerProcess::receive(
    std::optional<std::chrono::steady_clock::time_point>) {
  return Received{{}, {}, true};
}

std::string WorkerProcess::take_output() { return {}; }

unsigned long WorkerProcess::id() const { return 0; }

void end_and_await(unsigned long, std::chrono::milliseconds) noexcept {}

void WorkerProcess::kill() noexcept {}

void WorkerProcess::end_gracefully(std::chrono::milliseconds) noexcept {}

ProcessEnd WorkerProcess::wait() { return {}; }

WorkerPipes WorkerPipes::adopt() { return WorkerPipes(); }

std::expected<std::string, PlatformError> WorkerPipes::read_commands() { return std::string(); }

std::expected<void, PlatformError> WorkerPipes::write_results(std::string_view) {
  return std::unexpected(make_error("WriteFile", ERROR_NOT_SUPPORTED));
}

bool end_with_parent(unsigned long) { return false; }

bool debugger_attached() { return ::IsDebuggerPresent() != 0; }

}  // namespace platform
