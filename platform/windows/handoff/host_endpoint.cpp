// A host is a hidden top-level window, which the runs' broadcasts reach: it
// answers their queries, and for each offer it claims it makes a window of
// the run's own (message-only: no broadcast reaches it) and names that one in
// the run's start record. The run's delivery then comes to that window, which
// tells whose screen it is: the delivery names no process, and many runs may
// end at the same moment. Messages are handled one at a time, on the thread
// that serves.
#include "platform/host_endpoint.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "platform/windows/handoff/run_memory.h"

namespace platform {
namespace {

constexpr char kQueryWindowClass[] = "sectorsum-host";
constexpr char kScreenWindowClass[] = "sectorsum-host-screen";
// A run delivers at once after its claim; a window whose run never does
// (its capture failed, or it was killed) goes after this time.
constexpr ULONGLONG kScreenWaitMs = 10000;

volatile LONG g_stop = 0;
HANDLE g_stop_event = nullptr;

BOOL WINAPI on_console_control(DWORD) {
  InterlockedExchange(&g_stop, 1);
  if (g_stop_event) SetEvent(g_stop_event);
  return TRUE;
}

std::uint32_t handle_bits(HWND window) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

bool register_class(const char* name, WNDPROC procedure) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = name;
  return RegisterClassA(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

struct HostEndpoint::State {
  // The window for the screen of one run whose offer was claimed.
  struct ScreenWindow {
    HWND window;
    std::uint32_t pid;
    ULONGLONG made;
    bool done;
  };

  HWND query_window = nullptr;
  std::uint32_t host_id = 0;
  std::string address;
  std::vector<ScreenWindow> screen_windows;
  // While serving: who hears of the messages, and whether one was handled.
  HostEvents* events = nullptr;
  bool handled = false;

  static State* of(HWND window);
  static LRESULT CALLBACK query_procedure(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK screen_procedure(HWND, UINT, WPARAM, LPARAM);
  LRESULT query(UINT message, WPARAM first, LPARAM second);
  LRESULT screen(HWND window, WPARAM first, LPARAM second);
  HWND screen_window_for(std::uint32_t pid);
  void drop_screen_windows(bool all);
};

HostEndpoint::State* HostEndpoint::State::of(HWND window) {
  return reinterpret_cast<State*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT CALLBACK HostEndpoint::State::query_procedure(HWND window, UINT message, WPARAM first,
                                                      LPARAM second) {
  State* s = of(window);
  if (s && s->events && (message == kMessageOffer || message == kMessageThreadQuery))
    return s->query(message, first, second);
  return DefWindowProcA(window, message, first, second);
}

LRESULT CALLBACK HostEndpoint::State::screen_procedure(HWND window, UINT message, WPARAM first,
                                                       LPARAM second) {
  State* s = of(window);
  if (s && s->events && message == kMessageScreen) return s->screen(window, first, second);
  return DefWindowProcA(window, message, first, second);
}

// The thread query names its process and thread; an offer names the process
// (first offer) or the thread of the thread query (second offer), and which
// one it is the system tells.
LRESULT HostEndpoint::State::query(UINT message, WPARAM first, LPARAM second) {
  const HostQuery q{message, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(second)};
  const std::uint32_t thread_process = process_of_thread(q.first);
  std::uint32_t sender = thread_process != 0 ? thread_process : q.first;
  if (message == kMessageThreadQuery && thread_process == 0) sender = q.second;
  handled = true;
  if (!events->claims(q, sender)) return 0;
  if (message == kMessageOffer) {
    const HWND receiver = screen_window_for(sender);
    std::string error;
    if (!receiver) {
      events->refused(sender,
                      "no window for its screen (error " + std::to_string(GetLastError()) + ")");
      return 0;
    }
    if (!write_start_record(sender, q.second, host_id, handle_bits(receiver), error)) {
      events->refused(sender, error);
      DestroyWindow(receiver);
      std::erase_if(screen_windows, [&](const ScreenWindow& w) { return w.window == receiver; });
      return 0;
    }
  }
  return BROADCAST_QUERY_DENY;
}

// Read before the procedure returns: the run keeps the records until then.
LRESULT HostEndpoint::State::screen(HWND window, WPARAM, LPARAM second) {
  handled = true;
  for (ScreenWindow& w : screen_windows) {
    if (w.window != window || w.done) continue;
    w.done = true;
    if (!events->expects_screen(w.pid)) return 0;
    std::vector<std::uint8_t> records;
    std::string error;
    if (!read_screen_records(w.pid, static_cast<std::uint32_t>(second), records, error)) {
      events->refused(w.pid, error);
      return 0;
    }
    return events->screen(w.pid, records.data(), records.size()) == ScreenOutcome::kKept ? 1 : 0;
  }
  return 0;
}

// A run whose offer is claimed again (a claim that led nowhere, or its id
// used again by a later run) gets a new window: only the last claim counts.
HWND HostEndpoint::State::screen_window_for(std::uint32_t pid) {
  for (ScreenWindow& w : screen_windows)
    if (w.pid == pid) w.done = true;
  const HWND window = CreateWindowExA(0, kScreenWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window) return nullptr;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  screen_windows.push_back({window, pid, GetTickCount64(), false});
  return window;
}

void HostEndpoint::State::drop_screen_windows(bool all) {
  const ULONGLONG now = GetTickCount64();
  std::erase_if(screen_windows, [&](const ScreenWindow& w) {
    if (!all && !w.done && now - w.made < kScreenWaitMs) return false;
    DestroyWindow(w.window);
    return true;
  });
}

HostEndpoint::HostEndpoint() : state_(std::make_unique<State>()) {}

HostEndpoint::~HostEndpoint() {
  state_->drop_screen_windows(true);
  if (state_->query_window) DestroyWindow(state_->query_window);
}

bool HostEndpoint::open(std::uint32_t host_id, std::string& error) {
  if (!register_class(kQueryWindowClass, State::query_procedure) ||
      !register_class(kScreenWindowClass, State::screen_procedure)) {
    error = "RegisterClassA failed (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  // Top-level, so that the broadcasts reach it, and never shown.
  const HWND window = CreateWindowExA(0, kQueryWindowClass, "sectorsum-host", WS_POPUP, 0, 0, 0, 0,
                                      nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window) {
    error = "CreateWindowExA failed (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state_.get()));
  state_->query_window = window;
  state_->host_id = host_id;
  char text[32];
  std::snprintf(text, sizeof text, "window 0x%08x", handle_bits(window));
  state_->address = text;
  return true;
}

std::uint32_t HostEndpoint::handle() const {
  return handle_bits(state_->query_window);
}

const std::string& HostEndpoint::address() const {
  return state_->address;
}

void HostEndpoint::serve(int wait_ms, HostEvents& events) {
  State& s = *state_;
  s.events = &events;
  s.handled = false;
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(wait_ms > 0 ? wait_ms : 0);
  for (;;) {
    // Dispatches the messages sent from other processes as well.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    s.drop_screen_windows(false);
    const ULONGLONG now = GetTickCount64();
    if (s.handled || g_stop || now >= until) break;
    const DWORD left = static_cast<DWORD>(until - now);
    if (g_stop_event) {
      MsgWaitForMultipleObjects(1, &g_stop_event, FALSE, left, QS_ALLINPUT);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, left, QS_ALLINPUT);
    }
  }
  s.events = nullptr;
}

void stop_host_on_signals() {
  if (!g_stop_event) g_stop_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(on_console_control, TRUE);
}

bool stop_requested() {
  return g_stop != 0;
}

}  // namespace platform
