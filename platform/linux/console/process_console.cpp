// The process's console, as an operating system hands a console program its
// console window.
//
// Standard output on a terminal: that terminal is the console. The window is
// the terminal's size at start-up and stays so; the buffer is the window; the
// attribute 0x07 stands for the terminal's own colours; the cursor starts
// where the terminal says its cursor is (bottom-left when it does not say).
// Changes are drawn on the main screen by a TerminalRenderer, one write per
// flush; keys come from the terminal in raw mode.
//
// Standard output on a terminal that cannot be driven (TERM=dumb): no escape
// sequence at all, neither a query nor a drawing. The window is written as
// plain text (PlainTextRenderer), and typed lines come from the terminal's
// own line editing, which has shown them already.
//
// Standard output elsewhere (a file, a pipe): the window is written there as
// plain text, a transcript of the dialogue with what was read for each
// prompt. Even with a terminal at hand (the controlling terminal, or one on
// standard input) nothing is drawn on it: whoever sent the output elsewhere
// wants it there. Keys come from standard input: a terminal on it in raw
// mode, or the bytes of a pipe or file.
#include "platform/process_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/console_api.h"
#include "platform/linux/console/console_attachment.h"
#include "platform/linux/process/write_all.h"
#include "platform/linux/terminal/cursor_query.h"
#include "platform/linux/terminal/key_releases.h"
#include "platform/linux/terminal/terminal_input.h"
#include "platform/linux/terminal/terminal_signals.h"
#include "platform/linux/terminal/tty_mode.h"
#include "platform/process.h"
#include "platform/terminal/console_model.h"
#include "platform/terminal/keyboard_protocol.h"
#include "platform/terminal/plain_text_renderer.h"
#include "platform/terminal/terminal_renderer.h"

namespace platform {
namespace {

constexpr Coord kFallbackSize{80, 25};
// Larger is no terminal but a broken answer; it would only cost memory.
constexpr int kMaxSide = 1000;
constexpr std::uint16_t kStartAttributes = 0x07;
// A terminal answers within a few milliseconds; one that has not answered by
// then is taken for one that never will.
constexpr int kCursorAnswerTimeoutMs = 200;

bool same_terminal(int a, int b) {
  struct stat sa;
  struct stat sb;
  return isatty(a) && isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 &&
         sa.st_rdev == sb.st_rdev;
}

std::optional<Coord> asked_terminal_size(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return std::nullopt;
  return Coord{static_cast<std::int16_t>(std::min<int>(ws.ws_col, kMaxSide)),
               static_cast<std::int16_t>(std::min<int>(ws.ws_row, kMaxSide))};
}

Coord terminal_size(int fd) {
  return asked_terminal_size(fd).value_or(kFallbackSize);
}

bool inside(Coord c, Coord size) {
  return c.x >= 0 && c.y >= 0 && c.x < size.x && c.y < size.y;
}

void write_to_terminal(int fd, std::string_view bytes) {
  const TerminalWriteGuard whole;
  write_all(fd, bytes.data(), bytes.size());
}

// What undoes the modes the renderer sets (colours, auto-wrap, a scroll
// region; the cursor stays where it is) and, when pushed, the keyboard
// protocol.
std::string leave_sequence(bool protocol_pushed) {
  // ESC 7 and ESC 8, written with octal escapes: a hex escape would take the
  // digit along.
  constexpr std::string_view kSaveCursor = "\0337";
  constexpr std::string_view kRestoreCursor = "\0338";
  std::string leave = "\x1b[0m\x1b[?7h";
  // Setting the scroll region sends the cursor home.
  leave += kSaveCursor;
  leave += "\x1b[r";
  leave += kRestoreCursor;
  if (protocol_pushed) leave += keyboard_protocol_leave();
  return leave;
}

// The window is drawn by the renderer; what the terminal went through since
// the last present (a new size, a stop and a return to the foreground) is
// taken here first, on the program's own thread.
class FollowedTerminal : public ScreenRenderer {
 public:
  FollowedTerminal(int tty, Coord size, std::optional<Coord> cursor, bool line_feed_returns)
      : tty_(tty), renderer_(size, cursor, line_feed_returns, [tty](std::string_view frame) {
          write_to_terminal(tty, frame);
        }) {}

  void present(ScreenBuffer& screen) override {
    const TerminalChanges changes = take_terminal_changes();
    if (changes.resized || changes.continued) {
      const Coord now = asked_terminal_size(tty_).value_or(renderer_.terminal_size());
      if (changes.continued || !(now == renderer_.terminal_size())) renderer_.redraw_in(now);
    }
    renderer_.present(screen);
  }

 private:
  int tty_;
  TerminalRenderer renderer_;
};

// Raw mode on the terminal the keys come from, and the keys it had already
// queued under the mode it had: those were translated by that mode.
struct KeysBeforeRawMode {
  unsigned found_input_flags = 0;
  std::size_t queued = 0;
};

KeysBeforeRawMode take_raw_mode(int fd) {
  KeysBeforeRawMode keys;
  keys.found_input_flags = input_flags(fd);
  enter_raw_mode(fd);
  keys.queued = bytes_waiting(fd);
  return keys;
}

// The queued bytes themselves, when nothing else reads them first.
std::string read_queued(int fd, std::size_t count) {
  std::string bytes(count, '\0');
  pollfd p{fd, POLLIN, 0};
  if (count == 0 || poll(&p, 1, 0) <= 0) return {};
  const ssize_t n = ::read(fd, bytes.data(), count);
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

// `wake_fd`: -1, or the descriptor that ends a wait for keys when a redraw is
// due; only a console that draws takes the changes that make it readable.
std::unique_ptr<InputSource> keys_from_standard_input(std::string already_read, int wake_fd) {
  if (isatty(STDIN_FILENO))
    return make_terminal_input(STDIN_FILENO, std::move(already_read), wake_fd);
  return make_stream_input(STDIN_FILENO);
}

// What start_terminal_console() did before the terminal's answer is waited
// for.
struct StartedConsole {
  int tty = STDOUT_FILENO;
  bool keys_from_console = false;
  Coord size;
  KeysBeforeRawMode early;
  std::chrono::steady_clock::time_point asked;
  bool line_feed_returns = false;
};

// Raw mode, then the queries at once, so that the terminal answers while the
// rest of the start-up runs: the handlers that put the terminal back, here,
// and the caller's own work up to open_process_console().
StartedConsole start_terminal_console() {
  StartedConsole started;
  // The console keeps a descriptor of its own for the terminal: the standard
  // output handle may be closed on the way out (the screen capture closes the
  // handle it read through), and the tty mode still has to go back after that.
  started.tty = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (started.tty < 0) started.tty = STDOUT_FILENO;
  const int tty = started.tty;
  started.keys_from_console = same_terminal(STDIN_FILENO, tty);
  started.size = terminal_size(tty);

  // Raw before the queries: the answers must neither wait for Enter nor be
  // echoed.
  if (started.keys_from_console) {
    started.early = take_raw_mode(tty);
  } else {
    enter_raw_mode(tty);
    if (isatty(STDIN_FILENO)) started.early = take_raw_mode(STDIN_FILENO);
  }
  set_terminal_sequences(tty, "", leave_sequence(false));

  // The keyboard protocol is asked for before the cursor: a terminal that
  // knows it answers first. Only the terminal the keys come from is asked.
  if (started.keys_from_console) started.asked = send_cursor_query(tty, kKeyboardProtocolQuery);
  follow_terminal_signals();

  termios mode{};
  started.line_feed_returns =
      tcgetattr(tty, &mode) == 0 && (mode.c_oflag & OPOST) && (mode.c_oflag & ONLCR);
  return started;
}

// The console lives until the process ends; nothing ever destroys it, so no
// exit path can find it gone.
void open_terminal_console(StartedConsole& started) {
  const int tty = started.tty;
  const Coord size = started.size;

  // The keyboard protocol is pushed only where it was answered.
  CursorAnswer answer;
  if (started.keys_from_console) {
    answer = await_cursor_answer(STDIN_FILENO, started.asked, kCursorAnswerTimeoutMs);
    if (take_keyboard_protocol_answer(answer.before)) {
      // The pop is due from the moment the push may have reached the terminal.
      set_terminal_sequences(tty, keyboard_protocol_enter(), leave_sequence(true));
      write_to_terminal(tty, keyboard_protocol_enter());
      follow_key_releases(STDIN_FILENO);
    }
  } else {
    answer.before = read_queued(STDIN_FILENO, started.early.queued);
  }
  std::string typed = std::move(answer.before);
  undo_input_translation(typed, started.early.queued, started.early.found_input_flags);
  typed += answer.after;

  std::optional<Coord> known_cursor;
  if (answer.position && inside(*answer.position, size)) known_cursor = answer.position;
  // Without an answer the cursor is most likely below everything shown so far.
  const Coord cursor = known_cursor.value_or(Coord{0, static_cast<std::int16_t>(size.y - 1)});

  auto* console = new ConsoleModel(size, cursor, kStartAttributes);
  console->set_renderer(
      std::make_unique<FollowedTerminal>(tty, size, known_cursor, started.line_feed_returns));
  console->set_input(keys_from_standard_input(std::move(typed), terminal_changes_fd()));
  attach_console(console, {true, true, same_terminal(STDERR_FILENO, tty)});
}

// Raw mode on a terminal on standard input that is not the output's, and
// the keys it had queued, as typed; nothing where standard input is no
// terminal.
std::string take_keys_terminal() {
  if (!isatty(STDIN_FILENO)) return {};
  const KeysBeforeRawMode early = take_raw_mode(STDIN_FILENO);
  follow_terminal_signals();
  std::string typed = read_queued(STDIN_FILENO, early.queued);
  undo_input_translation(typed, early.queued, early.found_input_flags);
  return typed;
}

// The console written as plain text, for the way out to end its last line.
ConsoleModel* g_plain_console = nullptr;
PlainTextRenderer* g_plain_renderer = nullptr;

void finish_plain_text() {
  if (g_plain_renderer) g_plain_renderer->finish(g_plain_console->screen());
}

// The window as plain text on standard output.
ConsoleModel* plain_text_console(Coord size) {
  auto* console = new ConsoleModel(size, Coord{0, 0}, kStartAttributes);
  console->screen().keep_scrolled_off_rows();
  auto renderer = std::make_unique<PlainTextRenderer>(
      [](std::string_view text) { write_all(STDOUT_FILENO, text.data(), text.size()); });
  g_plain_console = console;
  g_plain_renderer = renderer.get();
  console->set_renderer(std::move(renderer));
  // The process's own exit, and a return from main.
  add_exit_hook(finish_plain_text);
  std::atexit(finish_plain_text);
  return console;
}

void open_dumb_terminal_console() {
  const bool keys_from_console = same_terminal(STDIN_FILENO, STDOUT_FILENO);
  ConsoleModel* console = plain_text_console(terminal_size(STDOUT_FILENO));
  if (keys_from_console) {
    // Should the mode need changing, it goes back on every way out.
    if (enter_line_mode(STDIN_FILENO)) follow_terminal_signals();
    console->set_lines_shown_by_device(true);
    console->set_input(make_stream_input(STDIN_FILENO));
  } else {
    console->set_input(keys_from_standard_input(take_keys_terminal(), -1));
  }
  attach_console(console, {true, true, same_terminal(STDERR_FILENO, STDOUT_FILENO)});
}

void open_transcript_console() {
  const bool keys_from_terminal = isatty(STDIN_FILENO);
  std::string typed = take_keys_terminal();
  const Coord size = keys_from_terminal      ? terminal_size(STDIN_FILENO)
                     : isatty(STDERR_FILENO) ? terminal_size(STDERR_FILENO)
                                             : kFallbackSize;
  ConsoleModel* console = plain_text_console(size);
  console->set_input(keys_from_standard_input(std::move(typed), -1));
  attach_console(console, {true, true, false});
}

// A terminal that takes no escape sequences, by the name it goes by.
bool dumb_terminal() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term) == "dumb";
}

}  // namespace

namespace {

// Set by start_process_console() on a terminal.
std::optional<StartedConsole> g_started;
bool g_start_done = false;

}  // namespace

void start_process_console() {
  if (g_start_done) return;
  g_start_done = true;
  if (isatty(STDOUT_FILENO) && !dumb_terminal())
    g_started = start_terminal_console();
  else if (isatty(STDIN_FILENO))
    // The keys' terminal may get a mode of its own; the handlers that put it
    // back go in now, before the fault handler takes its signals over.
    follow_terminal_signals();
}

void open_process_console() {
  start_process_console();
  if (g_started)
    open_terminal_console(*g_started);
  else if (isatty(STDOUT_FILENO))
    open_dumb_terminal_console();
  else
    open_transcript_console();
}

}  // namespace platform
