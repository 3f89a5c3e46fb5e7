// Cases whose lines a coverage run counts, built with --coverage. A line
// marked "counted" must be counted as executed however the cases run: in
// worker processes or in the program's own, by a case that ends the process
// with exit, and in a child a case forks that comes back out of the case.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "bridle/harness/check.hpp"
#include "bridle/harness/registry.hpp"

namespace {

int collatz_steps(long n) {
  int steps = 0;
  while (n != 1) {
    if (n % 2 == 0) {
      n /= 2;  // counted: steps
    } else {
      n = 3 * n + 1;  // counted: steps
    }
    ++steps;
  }
  return steps;
}

bool never_true() { return false; }

void mark_the_child() {
  volatile int ran = 1;  // counted: fork
  (void)ran;
}

}  // namespace

BRIDLE_CASE(counted_passing) {
  bridle::check(collatz_steps(27) == 111, "27 takes 111 steps");  // counted: passing
}

BRIDLE_CASE(counted_failing) {
  bridle::check(never_true(), "meant to fail");  // counted: failing
  collatz_steps(7);                              // never reached
}

BRIDLE_CASE(counted_on_another_line) {
  int total = 0;
  for (long n = 2; n < 40; ++n) total += collatz_steps(n);  // counted: another
  bridle::check(total > 0, "some steps");
}

BRIDLE_CASE(ends_the_process_by_exit) {
  const int steps = collatz_steps(9);  // counted: exit
  std::exit(steps == 19 ? 0 : 1);
}

BRIDLE_CASE(forks_a_child_that_returns) {
  const pid_t child = ::fork();
  // The child comes back out of the case, which the harness ends.
  if (child == 0) {
    mark_the_child();
    return;
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  bridle::check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the child passed");
}
