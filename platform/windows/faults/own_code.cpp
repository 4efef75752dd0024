// The executable's own code is its image's code area, as the image's own
// header gives it. Library code on 32-bit Windows keeps frame pointers, so the
// frames of an interrupted thread are found along them.
#include <windows.h>

#include "platform/faults.h"
#include "platform/thread_stack.h"
#include "platform/windows/faults/fault_context.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace platform {
namespace {

// Far more frames than a library call from the program's code has.
constexpr int kMaxLibraryFrames = 64;

struct Frame {
  std::uintptr_t link;
  void* return_address;
};

}  // namespace

bool is_own_code(const void* address) {
  const auto base = reinterpret_cast<std::uintptr_t>(&__ImageBase);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + __ImageBase.e_lfanew);
  const std::uintptr_t start = base + headers->OptionalHeader.BaseOfCode;
  const auto p = reinterpret_cast<std::uintptr_t>(address);
  return p >= start && p - start < headers->OptionalHeader.SizeOfCode;
}

bool innermost_own_code_frame(const FaultContext& context, OwnCodeFrame& found) {
  std::uintptr_t frame = context.saved->Ebp;
  for (int k = 0; k < kMaxLibraryFrames && stack_contains(frame, sizeof(Frame)); ++k) {
    const Frame* f = reinterpret_cast<const Frame*>(frame);
    if (is_own_code(f->return_address)) {
      found = {f->link, f->return_address};
      return true;
    }
    if (f->link <= frame) return false;
    frame = f->link;
  }
  return false;
}

}  // namespace platform
