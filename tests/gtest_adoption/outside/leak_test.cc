// A mock leaked with an expectation never met: gMock's check at the
// program's end fails the run, although every test passed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

TEST(Leak, LeaksAMock) {
  auto* store = new MockStore;
  EXPECT_CALL(*store, Get(1)).Times(1);
}

TEST(Leak, Passes) {}

}  // namespace
