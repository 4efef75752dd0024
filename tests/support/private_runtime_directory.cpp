/*
 * Creates a temporary directory on first use, points XDG_RUNTIME_DIR at it and lets static
 * destruction delete it; one function-local static holds it, so later calls return the same path.
 */
#include "tests/support/private_runtime_directory.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace testing_support {
namespace {

class RuntimeDirectory {
 public:
  RuntimeDirectory() : owner_(::getpid()) {
    char name[] = "/tmp/sectorsum-run-XXXXXX";
    if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    path_ = name;
    if (::setenv("XDG_RUNTIME_DIR", name, 1) != 0) throw std::runtime_error("setenv failed");
  }
  ~RuntimeDirectory() {
    // A forked child that ends through exit() leaves the directory to us.
    if (::getpid() != owner_) return;
    // The error_code overload reports a failed removal instead of throwing, which a destructor
    // must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  pid_t owner_;
  std::string path_;
};

}  // namespace

const std::string& private_runtime_directory() {
  static const RuntimeDirectory directory;
  return directory.path();
}

}  // namespace testing_support
