/*
 * Creates a uniquely named directory and deletes its whole tree on destruction, dropping removal
 * errors because a destructor must not throw.
 */
#include "tests/support/scratch_directory.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace testing_support {

ScratchDirectory::ScratchDirectory() {
  char name[] = "/tmp/sectorsum-test-XXXXXX";
  if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
  path_ = name;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace testing_support
