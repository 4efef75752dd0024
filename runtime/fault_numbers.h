// Which run-time error a fault becomes, by its exception code. An access
// violation on a prefetch is no error at all: the fault handler finds that out
// from the instruction before asking here.
#pragma once

#include <cstdint>

namespace runtime {

struct FaultRow {
  bool dismissed;        // resume the instruction as if nothing happened
  std::uint16_t number;  // the run-time error number otherwise
  bool reset_fpu;        // reset the floating-point unit before the stop
};

FaultRow map_fault(std::uint32_t code, bool prefetch);

}  // namespace runtime
