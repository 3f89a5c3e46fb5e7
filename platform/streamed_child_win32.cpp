// Windows: the child runs to its end within `start` (through `run_process`,
// which already gives it a job object of its own), and the first `read`
// gives all it wrote. Reading a child's pipes as they fill, in a working
// directory of its own, is not done here yet.
#include "bridle/platform/streamed_child.hpp"

namespace bridle::platform {

struct StreamedChild::State {
  ProcessOutput output;
  bool delivered = false;
};

std::expected<StreamedChild, PlatformError> StreamedChild::start(
    const Command& command, const std::filesystem::path& /*working_directory*/, bool one_stream) {
  auto output = run_process(command);
  if (!output) return std::unexpected(output.error());
  auto state = std::make_unique<State>();
  state->output = std::move(*output);
  // One stream: both, one after the other, as the order is not known here.
  if (one_stream) {
    state->output.standard_output += state->output.standard_error;
    state->output.standard_error.clear();
  }
  return StreamedChild(std::move(state));
}

StreamedChild::StreamedChild(std::unique_ptr<State> state) : state_(std::move(state)) {}
StreamedChild::StreamedChild(StreamedChild&&) noexcept = default;
StreamedChild& StreamedChild::operator=(StreamedChild&&) noexcept = default;
StreamedChild::~StreamedChild() = default;

std::expected<StreamedChild::Chunk, PlatformError> StreamedChild::read(
    std::optional<std::chrono::steady_clock::time_point> /*deadline*/) {
  Chunk chunk;
  chunk.ended = true;
  if (!state_->delivered) {
    state_->delivered = true;
    chunk.standard_output = std::move(state_->output.standard_output);
    chunk.standard_error = std::move(state_->output.standard_error);
  }
  return chunk;
}

void StreamedChild::kill_tree() noexcept {}

ProcessEnd StreamedChild::finish() {
  ProcessEnd end;
  end.exit_status = state_->output.exit_code;
  end.status_means_an_exit = false;
  return end;
}

}  // namespace bridle::platform
