// Processes a test forks end with the test: a test that fails halfway, or is
// killed at its time limit, leaves no child behind to keep the test command
// waiting on the descriptors it inherited.
#pragma once

#include <sys/types.h>

namespace testing_support {

// Called in the child just after fork() (and again after any change of its
// user, which clears it): the child is killed when `parent`, the thread that
// forked it, ends. Ends the child at once if that has happened already.
void end_with_parent(pid_t parent);

}  // namespace testing_support
