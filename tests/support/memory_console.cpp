/*
 * Attaches a console held in memory to the process and works it from a test: type and key queue
 * events in a ScriptedInput, whose pump hands them on, and rows reads the screen back as UTF-8.
 * The attachment is by address, so the object must stay in place until its destructor detaches it.
 */
#include "tests/support/memory_console.h"

#include <unistd.h>

#include <memory>

#include "platform/console_api.h"
#include "platform/linux/console/console_attachment.h"
#include "platform/process.h"
#include "platform/utf8.h"
#include "tests/support/console_channels.h"

namespace testing_support {

void ScriptedInput::pump(std::deque<platform::InputEvent>& queue) {
  // A per_pump of 0 hands over everything; with 2 and five events pending, three pumps move 2, 2
  // and 1.
  for (std::size_t n = 0; !pending.empty() && (per_pump == 0 || n < per_pump); ++n) {
    queue.push_back(pending.front());
    pending.pop_front();
  }
}

bool ScriptedInput::wait() {
  return !pending.empty();
}

MemoryConsole::MemoryConsole(int width, int height, std::uint16_t attributes,
                             platform::Coord cursor)
    : console_({static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)}, cursor,
               attributes) {
  auto input = std::make_unique<ScriptedInput>();
  // The address is taken before the move; the console owns the input from then on and input_
  // borrows it.
  input_ = input.get();
  console_.set_input(std::move(input));
  platform::attach_console(&console_, {true, true, true});
}

MemoryConsole::~MemoryConsole() {
  platform::attach_console(nullptr, {});
}

void MemoryConsole::type(const std::string& text) {
  for (char c : text) {
    platform::KeyEvent e;
    e.character = static_cast<char16_t>(static_cast<unsigned char>(c));
    // A small letter goes by the code of its capital, 'a' (97) as 65.
    e.virtual_key_code = static_cast<std::uint16_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
    key(e);
  }
}

void MemoryConsole::key(platform::KeyEvent event) {
  input_->pending.push_back(platform::InputEvent{platform::kKeyEventType, event});
}

namespace {}  // namespace

std::vector<std::string> MemoryConsole::rows() const {
  const auto& s = console_.screen();
  std::vector<std::string> out;
  for (int y = 0; y < s.size().y; ++y) {
    std::string row;
    for (int x = 0; x < s.size().x; ++x) platform::append_utf8(row, s.at(x, y).character);
    out.push_back(row);
  }
  return out;
}

std::vector<std::string> MemoryConsole::trimmed_rows() const {
  auto out = rows();
  // For a row of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the whole row is
  // erased.
  for (auto& r : out) r.erase(r.find_last_not_of(' ') + 1);
  return out;
}

namespace {

MemoryConsole* g_shown_at_exit = nullptr;

void show_rows_on_stderr() {
  for (const std::string& row : g_shown_at_exit->trimmed_rows()) {
    const std::string line = "|" + row + "\n";
    [[maybe_unused]] auto n = ::write(STDERR_FILENO, line.data(), line.size());
  }
}

}  // namespace

MemoryConsole& start_console_shown_at_exit(int width, int height) {
  // Never deleted: the exit hooks read it as the process ends.
  g_shown_at_exit = new MemoryConsole(width, height);
  open_console_channels();
  // The hook takes no argument and reads the console through g_shown_at_exit, which must therefore
  // be set before it can run.
  platform::add_exit_hook(show_rows_on_stderr);
  return *g_shown_at_exit;
}

}  // namespace testing_support
