/*
 * Prepares what starting and waiting for a child takes on POSIX: pipes, the environment texts, the
 * pointer arrays made from such texts, and poll timeouts worked out from a deadline.
 */
#include "bridle/platform/spawn_posix.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace bridle::platform {

std::expected<Pipe, PlatformError> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(last_error("pipe2"));
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::string>>& variables) {
  std::vector<std::string> result;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    result.emplace_back(*entry);
  }
  for (const auto& [name, value] : variables) {
    // The `=` in the prefix matters: setting `PATH` must not drop `PATH_X=1`.
    std::erase_if(result, [&](const std::string& e) { return e.starts_with(name + "="); });
    result.push_back(name + "=" + value);
  }
  return result;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  // These point into the strings' own buffers, so `texts` must outlive the result and stay
  // unchanged.
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

int poll_timeout(std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (!deadline) return -1;
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now())
          .count();
  // With 0.2 ms left, rounding up gives 1 rather than 0, which avoids a busy loop; a passed
  // deadline gives 0.
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

}  // namespace bridle::platform
