/*
 * Arms the death signal before comparing parents, so that a parent's end in between is caught.
 */
#include "tests/support/child_process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace testing_support {

void end_with_parent(pid_t parent) {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(126);
}

}  // namespace testing_support
