#include "platform/windows/console/stream_input.h"

#include <windows.h>

#include <deque>
#include <string_view>
#include <vector>

#include "platform/common/stream_key_decoder.h"
#include "platform/windows/console/windows_handles.h"

namespace platform {
namespace {

struct StreamInput {
  HANDLE handle = INVALID_HANDLE_VALUE;
  StreamKeyDecoder decoder;
  std::deque<KeyEvent> keys;
  bool ended = false;
};

StreamInput* g_stream = nullptr;

// One blocking read; its bytes become keys. A pipe's end is ERROR_BROKEN_PIPE
// on Windows and a read of nothing under Wine: both end the data.
void read_more() {
  char bytes[256];
  DWORD n = 0;
  const BOOL ok = ReadFile(g_stream->handle, bytes, sizeof bytes, &n, nullptr);
  std::vector<KeyEvent> keys;
  if (!ok || n == 0) {
    g_stream->decoder.finish(keys);
    g_stream->ended = true;
  } else {
    g_stream->decoder.feed(std::string_view(bytes, n), keys);
  }
  g_stream->keys.insert(g_stream->keys.end(), keys.begin(), keys.end());
}

}  // namespace

bool standard_input_is_stream() {
  return g_stream != nullptr;
}

void use_stream_input(Handle h) {
  if (!g_stream) g_stream = new StreamInput;
  g_stream->handle = native(h);
}

std::uint32_t stream_events_waiting() {
  return g_stream ? static_cast<std::uint32_t>(g_stream->keys.size()) : 0;
}

bool take_stream_event(InputEvent& event) {
  if (!g_stream || g_stream->keys.empty()) return false;
  event = InputEvent{kKeyEventType, g_stream->keys.front()};
  g_stream->keys.pop_front();
  return true;
}

bool wait_stream_input() {
  if (!g_stream) return false;
  while (g_stream->keys.empty() && !g_stream->ended) read_more();
  return !g_stream->keys.empty();
}

}  // namespace platform
