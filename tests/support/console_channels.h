// Opens the standard channels on the standard handles and then binds OUTPUT
// and INPUT to the console driver on whatever console is attached, as the
// start-up does, without the rest of the
// run-time's start-up (which would change the floating-point mode of the test
// process).
#pragma once

namespace testing_support {

void open_console_channels();

}  // namespace testing_support
