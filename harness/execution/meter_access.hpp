#pragma once

#include <optional>

#include "bridle/harness/execution/run_state.hpp"
#include "bridle/harness/meter.hpp"

namespace bridle::detail {

struct MeterAccess {
  /// A meter that measures (with --bench) or runs the work once.
  static Meter make(bool measuring) {
    Meter meter;
    meter.measuring_ = measuring;
    return meter;
  }
  /// Its figures, once `measure` has measured.
  static std::optional<Measurement> figures(const Meter& meter) {
    if (!meter.measured_) return std::nullopt;
    return Measurement{meter.median_ns_, meter.deviation_ns_, meter.iterations_};
  }
};

}  // namespace bridle::detail
