#include "bridle/harness/adoption/gtest_record.hpp"

#include <gtest/gtest.h>

namespace bridle::adoption {
namespace {

using Kind = RecordedPart::Kind;

TEST(GoogleTestRecord, ComesBackAsItWent) {
  const RecordedTest records[] = {
      {},
      {1767225600123, 17, {}, {}},
      {5,
       0,
       {{Kind::failure, "a/b.cc", 12, "Expected equality of these values:\n  1\n  2"},
        {Kind::skip, std::nullopt, -1, ""},
        {Kind::failure, "", 0, std::string("zero\0byte:12:", 13)}},
       {{"key", "value"}, {"", "3:abc"}},
       {{"of_the_suite", "x"}}},
  };
  for (const RecordedTest& record : records) {
    EXPECT_EQ(decode_record(encode_record(record)), record);
  }
}

TEST(GoogleTestRecord, RefusesWhatIsNotAWholeRecord) {
  const std::string whole =
      encode_record({1, 2, {{Kind::failure, "f", 3, "m"}}, {{"k", "v"}}, {{"s", "w"}}});
  for (std::size_t size = 0; size < whole.size(); ++size) {
    EXPECT_EQ(decode_record(whole.substr(0, size)), std::nullopt) << size;
  }
  for (const char* bytes : {"x", "1:1", "1:11:11:-", "99999999999999999999:", "1:x1:21:0"}) {
    EXPECT_EQ(decode_record(bytes), std::nullopt) << bytes;
  }
  EXPECT_EQ(decode_record(whole + "0:"), std::nullopt);
}

TEST(GoogleTestRecord, PropertiesRecordedAgainKeepTheirPlaceAndTakeTheNewValue) {
  std::vector<RecordedProperty> merged = {{"a", "1"}, {"b", "2"}};
  merge_properties(merged, {{"c", "3"}, {"a", "4"}});
  merge_properties(merged, {});
  const std::vector<RecordedProperty> expected = {{"a", "4"}, {"b", "2"}, {"c", "3"}};
  EXPECT_EQ(merged, expected);
}

}  // namespace
}  // namespace bridle::adoption
