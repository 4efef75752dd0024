// Plain channels on operating-system handles. Text for the standard output
// and standard error handles goes to the console at its own cursor; text for
// any other handle goes out as bytes. Such a channel flushes at each end of
// line only when its handle is a character device.
#pragma once

#include "console/text_channel.h"

namespace console {

// Prepares `t`, binds it to `handle` and opens it in `mode` (FMINPUT or
// FMOUTPUT) with the plain hooks.
void OPENSTDIO(TEXTREC& t, std::uint16_t mode, platform::Handle handle);

// The transfer hooks of a plain channel.
std::uint16_t FILEWRITEFUNC(TEXTREC& t);
std::uint16_t FILEREADFUNC(TEXTREC& t);

}  // namespace console
