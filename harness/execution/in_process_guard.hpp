#pragma once

namespace bridle {

/// For a run in one process, where nothing watches from outside: a case
/// that ends the process by `exit` or `quick_exit` is named on standard
/// error and the process ends with status 101, not the status the case
/// gave (a 0 would read as a run that passed, though the report stopped);
/// a case that crashes it is named on standard error before the process
/// ends by the signal.
void guard_in_process_run();

}  // namespace bridle
