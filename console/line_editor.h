// The line editor: the read hooks ASSIGNCRT binds INPUT to. CRTREAD collects
// one edited line at the cursor, echoing through the console driver, and
// hands it over ended by CR LF; CRTRETURN is INPUT's flush, which has nothing
// to do.
#pragma once

#include <cstdint>

#include "console/text_channel.h"

namespace console {

std::uint16_t CRTREAD(TEXTREC& t);
std::uint16_t CRTRETURN(TEXTREC& t);

}  // namespace console
