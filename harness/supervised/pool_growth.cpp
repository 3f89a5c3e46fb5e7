#include "bridle/harness/supervised/pool_growth.hpp"

namespace bridle {

bool starts_another_worker(const PoolProgress& progress, const GrowthThresholds& thresholds) {
  if (progress.started >= progress.most || progress.unrouted == 0) return false;
  return progress.started == 0 || progress.outstanding >= thresholds.outstanding ||
         progress.running_for >= thresholds.running_for;
}

}  // namespace bridle
