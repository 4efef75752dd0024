// The environment of a program a test starts: the test's own, with some
// variables set to other values.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// The test process's environment with `additions` ("NAME=value") in place of
// the variables of the same names.
std::vector<std::string> environment_with(const std::vector<std::string>& additions);

// The strings as the array of pointers ending in a null one that execve()
// takes; valid while `strings` is.
std::vector<char*> exec_array(std::vector<std::string>& strings);

}  // namespace testing_support
