// Cases that call a function built with LLVM's profile instrumentation,
// 7 times in all: once each, five from a child a case forks that comes back
// out of the case, one from a case that ends the process with exit.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "bridle/harness/check.hpp"
#include "bridle/harness/registry.hpp"

extern "C" int llvm_counted(int n);

BRIDLE_CASE(calls_once) { bridle::check(llvm_counted(4) == 6, "0+1+2+3"); }

BRIDLE_CASE(calls_once_more) { bridle::check(llvm_counted(5) == 10, "0+1+2+3+4"); }

BRIDLE_CASE(calls_from_a_child_that_returns) {
  const pid_t child = ::fork();
  if (child == 0) {
    for (int n = 0; n < 5; ++n) (void)llvm_counted(n);
    return;
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  bridle::check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the child passed");
}

BRIDLE_CASE(ends_the_process_by_exit) { std::exit(llvm_counted(3) == 3 ? 0 : 1); }
