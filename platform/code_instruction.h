// What the run-time's fault filter asks about the instruction at a code
// address, answered for the processor the program is built for (x86/,
// aarch64/ beside this file, of which a build compiles its own alone).
#pragma once

namespace platform {

// Whether the instruction at the address is a prefetch, whose access fault is
// dismissed. Bytes that cannot be read are no instruction.
bool is_prefetch_instruction(const void* address);

}  // namespace platform
