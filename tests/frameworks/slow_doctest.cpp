// A doctest program whose cases take their time, for what `bridle run`
// shows while cases run and which were the slowest.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>

#include <chrono>
#include <thread>

namespace {
void sleep_for_ms(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
}  // namespace

TEST_CASE("sleeps 900 ms") { sleep_for_ms(900); }

TEST_CASE("quick") { CHECK(true); }

TEST_CASE("fails after 300 ms, it's said") {
  sleep_for_ms(300);
  CHECK(1 == 2);
}

TEST_CASE("it's quick too") { CHECK(true); }
