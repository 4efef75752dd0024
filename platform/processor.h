// What the program asks of the processor it runs on.
#pragma once

namespace platform {

// Whether SSE (and so its control register, MXCSR) is there before anyone
// asked: every x86-64 processor has it; a 32-bit x86 one may not.
#if defined(__x86_64__)
inline constexpr bool kSseAlwaysPresent = true;
#else
inline constexpr bool kSseAlwaysPresent = false;
#endif

// Whether this processor has SSE, from its CPUID feature bits where it may
// lack it. Not asked on x86-64: the compiler's processor detection would come
// along with its constructor, whose CPUID instructions run at every start of
// the process (each a trap to the hypervisor in a virtual machine).
inline bool processor_has_sse() {
#if defined(__x86_64__)
  return true;
#elif defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse");
#else
  return false;  // not an x86 processor
#endif
}

}  // namespace platform
