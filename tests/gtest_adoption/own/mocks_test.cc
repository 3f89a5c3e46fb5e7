// gMock's expectations, checked when the mock is destroyed.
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

TEST(Mocks, Satisfied) {
  MockStore store;
  // WillOnce without Times expects exactly one call.
  EXPECT_CALL(store, Get(1)).WillOnce(testing::Return(2));
  EXPECT_EQ(store.Get(1), 2);
}

// Get(3) is never called, so the case fails when store is destroyed at the end of the body.
TEST(Mocks, UnsatisfiedExpectation) {
  MockStore store;
  EXPECT_CALL(store, Get(3)).Times(1);
}

}  // namespace
