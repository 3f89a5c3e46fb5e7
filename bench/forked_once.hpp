#pragma once

#include <sys/wait.h>
#include <unistd.h>

namespace bench {

/// Runs `run` in a child forked once, the parent only waiting for it: the
/// least any runner keeping a second process beside the cases costs. The
/// child's status as a shell gives it; 2 when no child could be had.
template <class Run>
int run_forked_once(Run run) {
  const pid_t child = ::fork();
  if (child < 0) return 2;
  if (child == 0) ::_exit(run());
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return 2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace bench
