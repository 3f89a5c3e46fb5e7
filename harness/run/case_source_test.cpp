#include "bridle/harness/run/case_source.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace bridle {
namespace {

/// A serial runner's source that lets the cases of the class "Shared" share
/// their process.
class SharingSource final : public CaseSource {
 public:
  explicit SharingSource(ProcessSharing sharing) : sharing_(sharing) {}
  CaseTable cases() const override { return {}; }
  ProcessSharing sharing() const override { return sharing_; }
  bool may_share_process(const CaseDescriptor& descriptor) const override {
    return descriptor.class_name == "Shared";
  }

 private:
  ProcessSharing sharing_;
};

CaseDescriptor case_of(std::string_view class_name) {
  CaseDescriptor descriptor;
  descriptor.name = "a_case";
  descriptor.class_name = class_name;
  return descriptor;
}

// Each row: how the source's cases share a process, the class of a case
// (its source lets "Shared" share), and whether a worker runs it alone on
// its own thread.
TEST(CaseSource, ASerialRunnersCasesRunAloneButThoseTheirSourceLetsShare) {
  struct Row {
    ProcessSharing sharing;
    std::string_view class_name;
    bool alone;
  };
  const std::vector<Row> rows = {
      {ProcessSharing::side_by_side, "Shared", false},
      {ProcessSharing::side_by_side, "Other", false},
      {ProcessSharing::serial_all_may_share, "Shared", false},
      {ProcessSharing::serial_all_may_share, "Other", true},
      {ProcessSharing::serial_some_may_share, "Shared", false},
      {ProcessSharing::serial_some_may_share, "Other", true},
      {ProcessSharing::serial, "Shared", true},
      {ProcessSharing::serial, "Other", true},
  };
  for (const Row& row : rows) {
    const SharingSource source(row.sharing);
    EXPECT_EQ(runs_alone(source, source.sharing(), case_of(row.class_name)), row.alone)
        << static_cast<int>(row.sharing) << " " << row.class_name;
  }
}

TEST(CaseSource, ATablesCasesRunSideBySide) {
  const CaseDescriptor cases[] = {case_of(""), case_of("Other")};
  const TableSource source{CaseTable(cases)};
  EXPECT_EQ(source.cases().size(), 2u);
  EXPECT_EQ(source.sharing(), ProcessSharing::side_by_side);
  for (const CaseDescriptor& descriptor : source.cases()) {
    EXPECT_FALSE(runs_alone(source, source.sharing(), descriptor)) << descriptor.class_name;
  }
}

}  // namespace
}  // namespace bridle
