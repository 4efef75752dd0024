#include "runtime/screen_handoff.h"

#include <bit>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/console_api.h"
#include "platform/handoff_transport.h"
#include "platform/process_ids.h"
#include "runtime/error_state.h"

namespace runtime {

// The records go to the host as they lie in memory.
static_assert(std::endian::native == std::endian::little);
// A cell of the buffer is the console's own cell record: the UTF-16 unit,
// then the attribute word.
static_assert(sizeof(platform::CharInfo) == 4);
static_assert(offsetof(platform::CharInfo, attributes) == 2);
// A claiming host fills the start record in the layout the platform knows.
static_assert(sizeof(TSTARTCOMMUNICATIONREC) == platform::kStartRecordSize);
static_assert(offsetof(TSTARTCOMMUNICATIONREC, JEXHANDLE) == platform::kStartRecordHandleOffset);
// A host window reads the console record in the layout the platform knows.
static_assert(sizeof(TCONSOLEINFOREC) == platform::kConsoleRecordSize);
static_assert(offsetof(TCONSOLEINFOREC, LENGTH) == platform::kConsoleRecordLengthOffset);
static_assert(offsetof(TCONSOLEINFOREC, TEKSTAS) == platform::kConsoleRecordCellsOffset);

TSTARTCOMMUNICATIONREC STARTCOMMUNICATIONREC = {};
TCONSOLEINFOREC CONSOLEINFOREC = {};

namespace {

std::vector<platform::CharInfo> g_cells;
// What TEKSTAS names while the buffer is empty.
const platform::CharInfo g_no_cells[1] = {};

// Addresses travel as 32-bit parameters. The program is linked at fixed low
// addresses, so its globals fit; elsewhere the host gets the low half, which
// it may not use as an address anyway.
std::uint32_t address32(const void* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// A claiming host has filled the start record by the time the broadcast
// returns.
long offer(std::uint32_t* recipients, std::uint32_t first) {
  return platform::broadcast_query(recipients, platform::kMessageOffer, first,
                                   address32(&STARTCOMMUNICATIONREC), &STARTCOMMUNICATIONREC);
}

// The screen buffer GETCONSOLETEXT reads: the standard output's, else the
// console's own output device (then `opened`); kInvalidHandle when there is
// none, as for a process without a console.
platform::Handle screen_buffer(platform::ScreenBufferInfo& info, bool& opened) {
  opened = false;
  const platform::Handle out = platform::get_std_handle(platform::StdHandle::kOutput);
  if (platform::get_console_screen_buffer_info(out, info)) return out;
  const platform::Handle console = platform::open_console_output();
  if (console == platform::kInvalidHandle) return platform::kInvalidHandle;
  opened = true;
  if (platform::get_console_screen_buffer_info(console, info)) return console;
  platform::close_handle(console);
  return platform::kInvalidHandle;
}

// A run with no screen buffer to read has no screen to hand over: it makes no
// offer, since a host that claimed one would wait for a screen that never
// comes.
bool has_screen_to_offer() {
  platform::ScreenBufferInfo info{};
  bool opened = false;
  const platform::Handle h = screen_buffer(info, opened);
  if (h == platform::kInvalidHandle) return false;
  if (opened) platform::close_handle(h);
  return true;
}

void offer_screen() {
  if (!has_screen_to_offer()) return;
  std::uint32_t recipients = platform::kBroadcastApplications;
  const std::uint32_t pid = platform::current_process_id();
  const std::uint32_t tid = platform::current_thread_id();
  if (offer(&recipients, pid) != 0) {
    if (platform::broadcast_query(&recipients, platform::kMessageThreadQuery, tid, pid, nullptr) !=
        0)
      return;
    if (offer(&recipients, tid) != 0) return;
  }
  if (!GETCONSOLETEXT()) return;
  const platform::MessagePart parts[] = {
      {&CONSOLEINFOREC, sizeof CONSOLEINFOREC},
      {captured_cells(), static_cast<std::size_t>(CONSOLEINFOREC.LENGTH) * 2},
  };
  platform::send_host_message(STARTCOMMUNICATIONREC.JEXHANDLE, platform::kMessageScreen, 0,
                              address32(&CONSOLEINFOREC), parts, 2);
}

}  // namespace

std::atomic<bool> HANDOFF_UNDER_WAY = false;
static_assert(std::atomic<bool>::is_always_lock_free);

void JEXOUTPUT() {
  HANDOFF_UNDER_WAY = true;
  platform::hand_off_begins(EXITCODE);
  offer_screen();
  HANDOFF_UNDER_WAY = false;
}

bool GETCONSOLETEXT() {
  platform::ScreenBufferInfo info{};
  bool opened = false;
  const platform::Handle h = screen_buffer(info, opened);
  if (h == platform::kInvalidHandle) return false;
  const int width = info.size.x > 0 ? info.size.x : 0;
  const int height = info.size.y > 0 ? info.size.y : 0;
  CONSOLEINFOREC.CURSORSAVEX = static_cast<std::uint32_t>(info.cursor_position.x);
  CONSOLEINFOREC.CURSORSAVEY = static_cast<std::uint32_t>(info.cursor_position.y);
  CONSOLEINFOREC.ATTRIBUTES = info.attributes;
  CONSOLEINFOREC.SCREENWIDTH = static_cast<std::uint32_t>(width);
  CONSOLEINFOREC.SCREENHEIGHT = static_cast<std::uint32_t>(height);

  const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  try {
    g_cells.assign(cells, platform::CharInfo{0, 0});
  } catch (const std::bad_alloc&) {
    g_cells.clear();
    CONSOLEINFOREC.LENGTH = 0;
    CONSOLEINFOREC.TEKSTAS = address32(g_no_cells);
    return false;
  }
  CONSOLEINFOREC.TEKSTAS = address32(captured_cells());
  CONSOLEINFOREC.LENGTH = static_cast<std::int32_t>(2 * cells);

  for (int r = 0; r < height; ++r) {
    platform::SmallRect region{0, static_cast<std::int16_t>(r),
                               static_cast<std::int16_t>(width - 1), static_cast<std::int16_t>(r)};
    platform::read_console_output(h, g_cells.data() + static_cast<std::size_t>(width) * r,
                                  platform::Coord{static_cast<std::int16_t>(width), 1},
                                  platform::Coord{0, 0}, region);
  }
  platform::close_handle(h);
  return true;
}

const platform::CharInfo* captured_cells() {
  return g_cells.empty() ? g_no_cells : g_cells.data();
}

void release_screen_capture() {
  if (g_cells.empty()) return;
  std::vector<platform::CharInfo>().swap(g_cells);
  // The record must not name the released cells.
  CONSOLEINFOREC.LENGTH = 0;
  CONSOLEINFOREC.TEKSTAS = address32(g_no_cells);
}

}  // namespace runtime
