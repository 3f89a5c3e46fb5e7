// A mock's case that says which standard compiled it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual long now() const = 0;
};

class MockClock : public Clock {
 public:
  MOCK_METHOD(long, now, (), (const, override));
};

}  // namespace

TEST(MockedStandard, SaysWhichStandardCompiledIt) {
  MockClock clock;
  EXPECT_CALL(clock, now()).WillOnce(testing::Return(static_cast<long>(__cplusplus)));
  std::printf("__cplusplus %ld\n", clock.now());
}
