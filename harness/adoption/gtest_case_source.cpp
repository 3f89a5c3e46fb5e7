#include "bridle/harness/adoption/gtest_case_source.hpp"

#include "bridle/harness/adoption/gtest_run.hpp"
#include "bridle/harness/adoption/gtest_shared_run.hpp"

namespace bridle::adoption {

CaseTable AdoptedSource::cases() const { return CaseTable(table_.cases()); }

ProcessSharing AdoptedSource::sharing() const {
  if (every_suite_shares_process()) return ProcessSharing::serial_all_may_share;
  if (some_suites_share_process()) return ProcessSharing::serial_some_may_share;
  return ProcessSharing::serial;
}

bool AdoptedSource::may_share_process(const CaseDescriptor& descriptor) const {
  return suite_shares_process(descriptor.class_name) && !takes_a_value_parameter(descriptor);
}

}  // namespace bridle::adoption
