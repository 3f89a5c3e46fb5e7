// What a worker process's handle does alike on every platform; each
// platform's state and the rest live in worker_process_<platform>.cpp.
#include "bridle/platform/worker_process.hpp"

#ifdef _WIN32
#include "bridle/platform/worker_state_win32.hpp"
#else
#include "bridle/platform/worker_state_posix.hpp"
#endif

namespace bridle::platform {

WorkerProcess::WorkerProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
WorkerProcess::WorkerProcess(WorkerProcess&&) noexcept = default;
WorkerProcess& WorkerProcess::operator=(WorkerProcess&&) noexcept = default;

WorkerProcess::~WorkerProcess() {
  if (!state_ || state_->reaped) return;
  kill();
  (void)wait();
}

std::expected<void, PlatformError> WorkerProcess::send(std::string_view bytes) {
  return write_every_byte(state_->commands.get(), bytes);
}

void WorkerProcess::close_commands() { state_->commands.reset(); }

}  // namespace bridle::platform
