#pragma once

#include <string>

namespace bridle {

/// Bytes a front end's case body attaches to its result: what its own
/// framework recorded of the case (each assertion's text, properties),
/// which its own report of the run reads. They travel with the result from
/// a worker to its supervisor; the harness never reads them. A later call
/// on the same thread takes the place of an earlier one.
void attach_case_details(std::string details);

/// What the case running on the calling thread attached, which it loses.
std::string take_case_details();

}  // namespace bridle
