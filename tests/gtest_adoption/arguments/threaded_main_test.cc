// A main that starts a helper thread before RUN_ALL_TESTS(), whose tests
// need the helper: each time main runs it adds a line to the file
// MAIN_RUNS_FILE names, with the arguments InitGoogleTest left it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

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
  EXPECT_GE(answered.load(), question) << "the helper thread main started never answered";
}

TEST(HelperA, Answers) { ask_the_helper(); }
TEST(HelperA, AnswersAgain) { ask_the_helper(); }
TEST(HelperB, Answers) { ask_the_helper(); }
TEST(HelperB, AnswersAgain) { ask_the_helper(); }

void note_this_run(int argc, char** argv) {
  const char* path = std::getenv("MAIN_RUNS_FILE");
  if (path == nullptr) return;
  std::FILE* file = std::fopen(path, "a");
  if (file == nullptr) return;
  std::fprintf(file, "main ran:");
  for (int i = 1; i < argc; ++i) std::fprintf(file, " %s", argv[i]);
  std::fprintf(file, "\n");
  std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  note_this_run(argc, argv);
  std::thread(answer_forever).detach();
  return RUN_ALL_TESTS();
}
