// The few instructions that the fault programs raise their faults with,
// written for the processor the program is built for. Always inlined, also
// unoptimised, so that the fault lies in the procedure that uses them.
#pragma once

#include <cstdint>

namespace fault_program {

// An instruction defined to be undefined: UD2, UDF.
[[gnu::always_inline]] inline void undefined_instruction() {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("ud2");
#elif defined(__aarch64__)
  asm volatile("udf #0");
#else
#error "no fault instruction written for this processor"
#endif
}

// The breakpoint instruction: INT3, BRK.
[[gnu::always_inline]] inline void breakpoint_instruction() {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("int3");
#elif defined(__aarch64__)
  asm volatile("brk #0");
#else
#error "no fault instruction written for this processor"
#endif
}

// An instruction that only the kernel may run: HLT; on AArch64 a read of the
// system control register, which the kernel does not emulate for user code
// (it does for the ID registers).
[[gnu::always_inline]] inline void privileged_instruction() {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("hlt");
#elif defined(__aarch64__)
  std::uint64_t value;
  asm volatile("mrs %0, sctlr_el1" : "=r"(value));
#else
#error "no fault instruction written for this processor"
#endif
}

// A load of the 32 bits at `address`, one that faults when the address is
// not 4-byte aligned: on x86 an ordinary load with the alignment check flag
// set first; on AArch64 an exclusive load, which always checks.
[[gnu::always_inline]] inline std::uint32_t alignment_checked_load(const volatile void* address) {
#if defined(__x86_64__)
  asm volatile("pushfq\n\torl $0x40000, (%%rsp)\n\tpopfq" ::: "memory", "cc");
  return *static_cast<const volatile std::uint32_t*>(address);
#elif defined(__i386__)
  asm volatile("pushfl\n\torl $0x40000, (%%esp)\n\tpopfl" ::: "memory", "cc");
  return *static_cast<const volatile std::uint32_t*>(address);
#elif defined(__aarch64__)
  std::uint32_t value;
  asm volatile("ldxr %w0, [%1]\n\tclrex" : "=&r"(value) : "r"(address) : "memory");
  return value;
#else
#error "no fault instruction written for this processor"
#endif
}

}  // namespace fault_program
