// Whether a fault happened on a prefetch: a prefetch never needs its target,
// and some processors still fault on one; running it again is all it takes.
#pragma once

namespace runtime {

// Whether the instruction at a code address is a prefetch (on x86, 0F 0D or
// 0F 18 after at most 14 prefixes; on AArch64 never, where a prefetch cannot
// fault). Bytes that cannot be read are no instruction.
bool IS_PREFETCH(const void* address);

}  // namespace runtime
