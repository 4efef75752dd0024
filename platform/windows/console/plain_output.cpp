#include "platform/windows/console/plain_output.h"

#include <windows.h>

#include <memory>
#include <string_view>

#include "platform/process.h"
#include "platform/terminal/plain_text_renderer.h"
#include "platform/windows/console/windows_handles.h"

namespace platform {
namespace {

constexpr Coord kWindowSize{80, 25};
constexpr std::uint16_t kStartAttributes = 0x07;

ConsoleModel* g_console = nullptr;
PlainTextRenderer* g_renderer = nullptr;
Handle g_handle = kInvalidHandle;

void write_out(std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(native(g_handle), text.data(), static_cast<DWORD>(text.size()), &written,
                   nullptr) ||
        written == 0)
      return;
    text.remove_prefix(written);
  }
}

void finish() {
  if (g_renderer) g_renderer->finish(g_console->screen());
}

}  // namespace

void use_plain_text_output(Handle h) {
  if (g_console) return;
  g_handle = h;
  // Nothing ever destroys it: no exit path can find it gone.
  g_console = new ConsoleModel(kWindowSize, Coord{0, 0}, kStartAttributes);
  g_console->screen().keep_scrolled_off_rows();
  auto renderer = std::make_unique<PlainTextRenderer>(write_out, "\r\n");
  g_renderer = renderer.get();
  g_console->set_renderer(std::move(renderer));
  add_exit_hook(finish);
}

ConsoleModel* plain_text_output(Handle h) {
  return g_console && h == g_handle ? g_console : nullptr;
}

void present_plain_text_before_input() {
  if (g_console) g_console->present_before_input();
}

}  // namespace platform
