#include "runtime/modules.h"

#include <cstdint>

#include "console/crt.h"
#include "console/io_result.h"
#include "console/keyboard.h"
#include "console/locale_settings.h"
#include "console/plain_channel.h"
#include "platform/console_api.h"
#include "platform/faults.h"
#include "platform/process.h"
#include "runtime/checks.h"
#include "runtime/error_state.h"
#include "runtime/fpu.h"
#include "runtime/screen_handoff.h"
#include "runtime/stab_backtrace.h"

namespace runtime {
namespace {

void core_initialization() {
  console::GETNUMBERSFORMATSETTINGS();
  STACKLENGTH = kStackLength;
  STACKBOTTOM = static_cast<char*>(STACKTOP) - STACKLENGTH;
  DETECTSSE();
  SYSRESETFPU();
  SYSINITSTDIO();
  EXECUTABLEPATH = console::ShortString(platform::module_file_name());
  console::INOUTRES = 0;
}

void core_finalization() {
  release_screen_capture();
}

// The program has no resource strings; the tables have nothing to reset or
// release.
void resource_strings_initialization() {}
void resource_strings_finalization() {}

// Takes the console window over and binds OUTPUT and INPUT to the console
// driver. The earlier plain records are overwritten without a flush: nothing
// is waiting in them yet.
void console_initialization() {
  platform::make_no_window_active();
  platform::CursorInfo cursor_info;
  platform::get_console_cursor_info(platform::get_std_handle(platform::StdHandle::kOutput),
                                    cursor_info);
  console::CRTINITWINDOW();

  console::ASSIGNCRT(console::OUTPUT);
  console::REWRITE(console::OUTPUT);
  IOCHECK();
  console::OUTPUT.HANDLE = platform::get_std_handle(platform::StdHandle::kOutput);

  console::ASSIGNCRT(console::INPUT);
  console::RESET(console::INPUT);
  IOCHECK();
  console::INPUT.HANDLE = platform::get_std_handle(platform::StdHandle::kInput);
  console::reset_key_state();
}

}  // namespace

InitFinalTable INITFINAL = {
    kModuleCount,
    0,
    {
        {core_initialization, core_finalization},
        {stabs_initialization, stabs_finalization},
        {resource_strings_initialization, resource_strings_finalization},
        {console_initialization, nullptr},
    },
};

void INITIALIZEUNITS() {
  for (std::int32_t k = 0; k < INITFINAL.count; ++k) {
    if (INITFINAL.modules[k].initialization) INITFINAL.modules[k].initialization();
    INITFINAL.initialized = k + 1;
  }
  // From here an interrupt's stop writes its report with a named back-trace
  // on the console, as at any later point of the run.
  platform::accept_interrupts();
}

void FINALIZEUNITS() {
  // The count goes down before the call, so a stop that begins inside a
  // finalisation does not run that finalisation again.
  while (INITFINAL.initialized > 0) {
    --INITFINAL.initialized;
    const ModuleRoutine finalization = INITFINAL.modules[INITFINAL.initialized].finalization;
    if (finalization) finalization();
  }
}

void SYSINITSTDIO() {
  const platform::Handle in = platform::get_std_handle(platform::StdHandle::kInput);
  const platform::Handle out = platform::get_std_handle(platform::StdHandle::kOutput);
  const platform::Handle err = platform::get_std_handle(platform::StdHandle::kError);
  console::OPENSTDIO(console::INPUT, console::FMINPUT, in);
  console::OPENSTDIO(console::OUTPUT, console::FMOUTPUT, out);
  console::OPENSTDIO(console::STDOUT, console::FMOUTPUT, out);
  console::OPENSTDIO(console::ERROUTPUT, console::FMOUTPUT, err);
  console::OPENSTDIO(console::STDERR, console::FMOUTPUT, err);
}

}  // namespace runtime
