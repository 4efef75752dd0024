// Every test process, and every program it starts, looks for hosts in a
// rendezvous directory of its own: under a runtime directory (XDG_RUNTIME_DIR)
// made for the process. A host the user runs never sees a test's runs, and a
// test never meets a host or a run of the user, of another worktree's tests
// or of another test.
#pragma once

#include <string>

namespace testing_support {

// The runtime directory of this test process: made (mode 0700) on the first
// call, which also puts it into the process's environment so that the
// programs it starts inherit it; removed with its contents when the process
// ends. The first call belongs before any thread starts: the test main()
// makes it.
const std::string& private_runtime_directory();

}  // namespace testing_support
