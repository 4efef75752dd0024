// Calling a routine as the outermost frame of the frame-pointer chain: the
// callee's frame link is nil, so that a walk of the chain from inside it ends
// with the return point of this call. The call is written out in the
// processor's own instructions, for the processor and calling convention the
// program is built for, and always inlined, so that the return point lies in
// the routine that uses it.
#pragma once

namespace platform {

[[gnu::always_inline]] inline void call_as_outermost_frame(void (*routine)()) {
#if defined(__x86_64__) && !defined(_WIN64)
  // The extra 8 bytes keep the stack 16-byte aligned at the call.
  //
  // The unwind tables must agree with the nil link: an unwinder that reads
  // them (a sanitizer's report, a C++ exception) would otherwise take this
  // routine's frame address from the cleared frame pointer and read its
  // saved registers from near address 0. For the call they say that the
  // walk ends here (no return address), as at a thread's first routine, and
  // that the frame begins where the stack stood before these instructions,
  // so that what the unwinder still reads there lies in this frame.
  asm volatile(
      "sub $8, %%rsp\n\t"
      "push %%rbp\n\t"
      "xor %%ebp, %%ebp\n\t"
      ".cfi_remember_state\n\t"
      ".cfi_def_cfa %%rsp, 16\n\t"
      ".cfi_undefined %%rip\n\t"
      "call *%0\n\t"
      ".cfi_restore_state\n\t"
      "pop %%rbp\n\t"
      "add $8, %%rsp"
      :
      : "r"(routine)
      : "rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "memory", "cc");
#elif defined(__i386__)
  // The extra 12 bytes keep the stack 16-byte aligned at the call, as the
  // compiler keeps it.
  asm volatile(
      "sub $12, %%esp\n\t"
      "push %%ebp\n\t"
      "xor %%ebp, %%ebp\n\t"
      "call *%0\n\t"
      "pop %%ebp\n\t"
      "add $12, %%esp"
      :
      : "r"(routine)
      : "eax", "ecx", "edx", "memory", "cc");
#else
#error "no outermost call for this processor and calling convention"
#endif
}

}  // namespace platform
