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
#elif defined(__aarch64__)
  // The callee's frame record takes x29, nil here, as its frame link; x29 and
  // x30 are put back after the call. The routine's address is kept in a
  // register the call preserves.
  asm volatile(
      "stp x29, x30, [sp, #-16]!\n\t"
      "mov x29, xzr\n\t"
      "blr %0\n\t"
      "ldp x29, x30, [sp], #16"
      :
      : "r"(routine)
      : "x0", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9", "x10", "x11", "x12", "x13",
        "x14", "x15", "x16", "x17", "x18", "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v16",
        "v17", "v18", "v19", "v20", "v21", "v22", "v23", "v24", "v25", "v26", "v27", "v28", "v29",
        "v30", "v31", "memory", "cc");
#else
#error "no outermost call for this processor and calling convention"
#endif
}

}  // namespace platform
