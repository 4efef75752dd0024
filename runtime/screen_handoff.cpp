// No host protocol yet: the offer is not made, and there is no capture to
// release.
#include "runtime/screen_handoff.h"

namespace runtime {

void JEXOUTPUT() {}
void release_screen_capture() {}

}  // namespace runtime
