#include "platform/windows/console/stream_input.h"

#include <windows.h>

#include <deque>
#include <string_view>
#include <vector>

#include "platform/common/stream_key_decoder.h"
#include "platform/windows/console/windows_handles.h"

namespace platform {
namespace {

// As on Linux (terminal/terminal_input.cpp): the stream's bytes through a
// StreamKeyDecoder, the keys held until the console calls take them; here
// the reads block, since a console read of a stream waits for its data.
class StreamInput {
 public:
  void read_from(HANDLE handle) { handle_ = handle; }

  std::uint32_t waiting() const { return static_cast<std::uint32_t>(keys_.size()); }

  bool take(InputEvent& event) {
    if (keys_.empty()) return false;
    event = InputEvent{kKeyEventType, keys_.front()};
    keys_.pop_front();
    return true;
  }

  bool wait() {
    while (keys_.empty() && !ended_) read_more();
    return !keys_.empty();
  }

 private:
  // One blocking read; its bytes become keys. A pipe's end is
  // ERROR_BROKEN_PIPE on Windows and a read of nothing under Wine: both end
  // the data.
  void read_more() {
    char bytes[256];
    DWORD n = 0;
    const BOOL ok = ReadFile(handle_, bytes, sizeof bytes, &n, nullptr);
    std::vector<KeyEvent> keys;
    if (!ok || n == 0) {
      decoder_.finish(keys);
      ended_ = true;
    } else {
      decoder_.feed(std::string_view(bytes, n), keys);
    }
    keys_.insert(keys_.end(), keys.begin(), keys.end());
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  StreamKeyDecoder decoder_;
  std::deque<KeyEvent> keys_;
  bool ended_ = false;
};

StreamInput* g_stream = nullptr;

}  // namespace

bool standard_input_is_stream() {
  return g_stream != nullptr;
}

void use_stream_input(Handle h) {
  if (!g_stream) g_stream = new StreamInput;
  g_stream->read_from(native(h));
}

std::uint32_t stream_events_waiting() {
  return g_stream ? g_stream->waiting() : 0;
}

bool take_stream_event(InputEvent& event) {
  return g_stream && g_stream->take(event);
}

bool wait_stream_input() {
  return g_stream && g_stream->wait();
}

}  // namespace platform
