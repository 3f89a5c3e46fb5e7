// A program whose main starts a helper thread before the harness takes
// over, and whose cases need that helper: each worker must have it too.
#include <atomic>
#include <chrono>
#include <thread>

#include "bridle/harness/check.hpp"
#include "bridle/harness/registry.hpp"

namespace {

std::atomic<int> asked{0};
std::atomic<int> answered{0};

void answer_forever() {
  for (;;) {
    answered.store(asked.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void ask_the_helper() {
  const int question = ++asked;
  for (int tries = 0; tries < 5000 && answered.load() < question; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  bridle::check(answered.load() >= question, "the helper thread main started never answered");
}

}  // namespace

BRIDLE_CASE(helper_answers_1) { ask_the_helper(); }
BRIDLE_CASE(helper_answers_2) { ask_the_helper(); }

int main(int argc, char** argv) {
  std::thread(answer_forever).detach();
  return bridle::registered_main(argc, argv);
}
