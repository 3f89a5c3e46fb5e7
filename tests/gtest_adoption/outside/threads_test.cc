// Failures on threads a test starts, which GoogleTest gives to the test
// that runs: a failure, a fatal one, and a mock whose expectation is unmet
// deleted there. Beside them, tests that pass and one that checks a
// failure on every thread.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

class Store {
 public:
  virtual ~Store() = default;
  virtual int Get(int key) = 0;
};

class MockStore : public Store {
 public:
  MOCK_METHOD(int, Get, (int key), (override));
};

/// Long enough for the threads of tests run beside it to be busy.
void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

TEST(Threads, PassesBefore) { pause(); }

TEST(Threads, FailureOnAThreadItStarts) {
  std::thread([] { ADD_FAILURE() << "failed on the test's thread"; }).join();
}

TEST(Threads, FatalFailureOnAThreadItStarts) {
  std::thread([] { FAIL() << "fatal on the test's thread"; }).join();
}

TEST(Threads, MockDeletedOnAThreadItStarts) {
  auto store = std::make_unique<MockStore>();
  EXPECT_CALL(*store, Get(7)).Times(1);
  std::thread([&store] { store.reset(); }).join();
}

TEST(Threads, FailureOnEveryThreadIsChecked) {
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
      std::thread([] { ADD_FAILURE() << "expected on a thread"; }).join(), "expected on a thread");
}

TEST(Threads, FailureOnItsOwnThreadIsCheckedOnEveryThread) {
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(ADD_FAILURE() << "expected here", "expected here");
}

TEST(Threads, PassesAfter) { pause(); }

}  // namespace
