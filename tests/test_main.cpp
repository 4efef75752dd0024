// The entry point of the test programs: each runs in a rendezvous directory
// of its own before any test starts.
#include <gtest/gtest.h>

#include "tests/support/private_runtime_directory.h"

int main(int argc, char** argv) {
  testing_support::private_runtime_directory();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
