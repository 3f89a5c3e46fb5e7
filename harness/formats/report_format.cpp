#include "harness/formats/report_format.hpp"

#include "harness/formats/json_format.hpp"
#include "harness/formats/junit_format.hpp"
#include "harness/formats/pretty_format.hpp"
#include "harness/formats/terse_format.hpp"

namespace harness {

std::unique_ptr<ReportFormat> make_report_format(const Settings& settings, ReportOutput& output,
                                                 bool multithreaded) {
  switch (settings.format) {
    case FormatKind::pretty:
      return std::make_unique<PrettyFormat>(output, multithreaded, settings.time_thresholds);
    case FormatKind::terse:
      return std::make_unique<TerseFormat>(output);
    case FormatKind::json:
      return std::make_unique<JsonFormat>(output);
    case FormatKind::junit:
      return std::make_unique<JunitFormat>(output);
  }
  return nullptr;
}

}  // namespace harness
