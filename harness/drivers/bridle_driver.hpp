#pragma once

#include "bridle/harness/drivers/framework_driver.hpp"

namespace bridle {

/// Bridle's own programs: cases defined with BRIDLE_CASE (or a table) run by
/// Bridle's main. They list and report in Bridle's JSON event stream
/// (`--format=json`, one object a line, behind `-Z unstable-options`), which
/// gives each case's position, whether it is ignored, and what a failing case
/// printed with the reason the program's supervisor found (a signal, an
/// exit). A batch is selected by `--exact` names and run on one thread, so
/// that its cases start in listing order; the program still runs each case in
/// a worker process of its own, so a crash costs that case alone.
const FrameworkDriver& bridle_driver();

/// GoogleTest suites rebuilt against Bridle's GoogleTest adoption package:
/// they answer `--help` as GoogleTest 1.12.1 does, with a last line that
/// points at `--bridle_help`, and run their cases as Bridle's. They are run
/// by Bridle's protocol, spelled as the adoption spells it (`--bridle_list`,
/// `--bridle_format=json`), and selected by GoogleTest's own filter of exact
/// names, which the adoption reads. Cases are named `Suite.Name`, under
/// their GoogleTest test suite.
const FrameworkDriver& adopted_gtest_driver();

}  // namespace bridle
