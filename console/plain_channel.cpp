/*
 * Connects a text channel to an operating-system handle. OPENSTDIO stores the handle and the open
 * hook, then REWRITE or RESET runs that hook, which picks the transfer hook by mode. The transfer
 * hooks put errors straight into INOUTRES and return 0, so call_hook does not overwrite them.
 */
#include "console/plain_channel.h"

#include <string>

#include "console/io_result.h"
#include "platform/code_page.h"
#include "platform/console_api.h"
#include "platform/process.h"

namespace console {
namespace {

bool is_standard_output_handle(platform::Handle h) {
  return h == platform::get_std_handle(platform::StdHandle::kOutput) ||
         h == platform::get_std_handle(platform::StdHandle::kError);
}

std::uint16_t plain_close(TEXTREC&) {
  return 0;
}

std::uint16_t plain_open(TEXTREC& t) {
  if (t.MODE == FMOUTPUT) {
    t.INOUTFUNC = FILEWRITEFUNC;
    t.FLUSHFUNC = platform::is_character_device(t.HANDLE) ? FILEWRITEFUNC : nullptr;
  } else {
    t.INOUTFUNC = FILEREADFUNC;
    t.FLUSHFUNC = nullptr;
  }
  t.CLOSEFUNC = plain_close;
  return 0;
}

}  // namespace

std::uint16_t FILEWRITEFUNC(TEXTREC& t) {
  if (t.BUFPOS == 0) return 0;
  std::uint32_t written = 0;
  bool ok;
  if (is_standard_output_handle(t.HANDLE)) {
    ok = platform::write_console(t.HANDLE, t.BUFPTR, t.BUFPOS, &written);
  } else {
    const std::string bytes = platform::wide_to_ansi(t.BUFPTR, t.BUFPOS);
    ok = platform::write_file(t.HANDLE, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                              &written);
  }
  const std::uint32_t waiting = t.BUFPOS;
  // Emptied even after a failure, so the next flush or CLOSE does not send the same text again.
  t.BUFPOS = 0;
  if (!ok) {
    ERRNO2INOUTRES();
  } else if (written < waiting) {
    INOUTRES = kShortWrite;
  }
  return 0;
}

std::uint16_t FILEREADFUNC(TEXTREC& t) {
  char bytes[TEXTRECBUFSIZE];
  std::uint32_t n = 0;
  const bool ok = platform::read_handle(t.HANDLE, bytes, sizeof bytes, n);
  // Reset before the error check, so a failed or zero-byte read leaves an empty buffer.
  t.BUFPOS = 0;
  t.BUFEND = 0;
  if (!ok) {
    ERRNO2INOUTRES();
    return 0;
  }
  for (std::uint32_t k = 0; k < n; ++k) t.BUFPTR[t.BUFEND++] = platform::ansi_to_wide(bytes[k]);
  return 0;
}

void OPENSTDIO(TEXTREC& t, std::uint16_t mode, platform::Handle handle) {
  ASSIGNTEXT(t);
  // ASSIGNTEXT clears the whole record, so the handle and hook are set after it.
  t.HANDLE = handle;
  t.OPENFUNC = plain_open;
  if (mode == FMOUTPUT)
    REWRITE(t);
  else
    RESET(t);
}

}  // namespace console
