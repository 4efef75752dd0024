// The built packages as a user gets them: the .deb's contents or the zip
// unpacked into a scratch directory far from the build tree, and what a run of
// the unpacked program must show.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"

namespace testing_support {

// Runs `command` with /bin/sh; true when it exits with 0.
::testing::AssertionResult shell(const std::string& command);

// Unpacks the .deb's files (dpkg-deb -x) or the zip into `into`.
::testing::AssertionResult unpack_deb(const std::string& deb, const ScratchDirectory& into);
::testing::AssertionResult unpack_zip(const std::string& zip, const ScratchDirectory& into);

// The run has stopped with the report of a double overflow in the second
// element's read (1e400 typed for A[1, 1] of an order-2 matrix): the routines
// named from the program's own records, each line's source under the fixed
// path of a package build, naming a file of this source tree.
void expect_overflow_report_named_from_the_package(PtySession& s);

// Types an order-2 matrix whose first element overflows a double.
void type_overflowing_element(PtySession& s);

}  // namespace testing_support
