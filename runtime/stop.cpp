#include "runtime/stop.h"

#include <cstdint>

#include "console/number_text.h"
#include "console/text_output.h"
#include "platform/fault_guard.h"
#include "platform/process.h"
#include "platform/thread_stack.h"
#include "runtime/error_state.h"
#include "runtime/modules.h"
#include "runtime/screen_handoff.h"

namespace runtime {
namespace {

FinalExitHook g_final_exit_hook = nullptr;

// A frame as the frame-pointer chain lays it out: the saved frame pointer,
// then the return address.
struct Frame {
  Frame* link;
  void* return_address;
};

void write_report() {
  console::TEXTREC& out = console::STDOUT;
  console::WRITETEXT(out, "Runtime error ");
  console::WRITEUINT(0, out, ERRORCODE);
  console::WRITETEXT(out, " at $");
  console::WRITECOUNTEDSTRING(0, out,
                              console::HEXSTR(reinterpret_cast<std::uintptr_t>(ERRORADDR), 8));
  console::WRITELNEND(out);
  console::WRITECOUNTEDSTRING(0, out, BACKTRACESTRFUNC(ERRORADDR));
  console::WRITELNEND(out);
  DUMP_STACK(out, ERRORBASE);
  console::WRITELNEND(out);
}

}  // namespace

void HANDLEERRORADDRFRAME(std::uint16_t number, void* address, void* frame) {
  ERRORCODE = number;
  ERRORADDR = address;
  ERRORBASE = frame;
  // The caller walk is the only place that takes a run-time error or a fault
  // itself: the error ends the walk and the report goes on.
  if (platform::guarded_running()) platform::leave_guarded();
  HALT(static_cast<std::uint8_t>(ERRORCODE % 256));
}

__attribute__((noinline)) void HANDLEERRORFRAME(std::uint16_t number, void* frame) {
  const Frame* f = static_cast<const Frame*>(frame);
  HANDLEERRORADDRFRAME(number, f->return_address, f->link);
}

__attribute__((noinline)) void HANDLEERROR(std::uint16_t number) {
  HANDLEERRORFRAME(number, __builtin_frame_address(0));
}

__attribute__((noinline)) void RUNERROR(std::uint16_t number) {
  const Frame* own = static_cast<const Frame*>(__builtin_frame_address(0));
  ERRORCODE = number;
  ERRORADDR = own->return_address;
  ERRORBASE = own->link;
  HALT(static_cast<std::uint8_t>(ERRORCODE % 256));
}

void HALT(std::uint8_t code) {
  EXITCODE = code;
  DO_EXIT();
}

void DO_EXIT() {
  INTERNALEXIT();
  if (g_final_exit_hook) g_final_exit_hook();
  platform::exit_process(EXITCODE);
}

void INTERNALEXIT() {
  FINALIZEUNITS();
  if (ERRORADDR != nullptr) write_report();
  console::FLUSH(console::OUTPUT);
  console::FLUSH(console::ERROUTPUT);
  console::FLUSH(console::STDOUT);
  console::FLUSH(console::STDERR);
  JEXOUTPUT();
}

namespace {

struct Walk {
  console::TEXTREC* channel;
  bool device;
  std::uintptr_t frame;
};

// A frame pointer is a frame only if it is aligned as every frame is
// (platform::kFrameAlignment) and the frame lies on the thread's stack: a frame
// pointer register that a library used for something else, or a stray value
// in a frame of its own, is no frame to read.
bool is_frame(std::uintptr_t p) {
  return p % platform::kFrameAlignment == 0 && platform::stack_contains(p, sizeof(Frame));
}

void walk_frames(void* argument) {
  Walk& walk = *static_cast<Walk*>(argument);
  std::uintptr_t current = walk.frame;
  std::uintptr_t previous = current - 1;
  unsigned count = 0;
  while (current > previous && is_frame(current)) {
    const Frame* f = reinterpret_cast<const Frame*>(current);
    void* caller = f->return_address;
    const Frame* link = f->link;
    if (caller == nullptr) break;
    console::WRITECOUNTEDSTRING(0, *walk.channel, BACKTRACESTRFUNC(caller));
    console::WRITELNEND(*walk.channel);
    if (link == nullptr) break;
    count = count + 1;
    if ((count > MAX_FRAME_DUMP && walk.device) || count > 256) break;
    previous = current;
    current = reinterpret_cast<std::uintptr_t>(link);
  }
}

}  // namespace

void DUMP_STACK(console::TEXTREC& t, void* frame) {
  Walk walk{&t, platform::is_character_device(t.HANDLE), reinterpret_cast<std::uintptr_t>(frame)};
  platform::run_guarded(walk_frames, &walk);
}

void set_final_exit_hook(FinalExitHook hook) {
  g_final_exit_hook = hook;
}

}  // namespace runtime
