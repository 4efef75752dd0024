// An in-memory console for unit tests: installs itself as the process's
// console with all three standard handles attached, and puts "no console" back
// when it goes. Screens are read back as rows of text, one string per row, so
// that expected screens can be drawn in the test as rows.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/console_types.h"
#include "platform/terminal/console_model.h"

namespace testing_support {

// Key events handed out in order; wait() reports the end once they are gone.
class ScriptedInput : public platform::InputSource {
 public:
  void pump(std::deque<platform::InputEvent>& queue) override;
  bool wait() override;
  std::deque<platform::InputEvent> pending;
  // The most events one pump hands out, as keys typed one at a time arrive;
  // 0: all of them, as a paste arrives.
  std::size_t per_pump = 0;
};

class MemoryConsole {
 public:
  MemoryConsole(int width, int height, std::uint16_t attributes = 0x07,
                platform::Coord cursor = {0, 0});
  ~MemoryConsole();
  MemoryConsole(const MemoryConsole&) = delete;
  MemoryConsole& operator=(const MemoryConsole&) = delete;

  platform::ConsoleModel& console() { return console_; }
  platform::ScreenBuffer& screen() { return console_.screen(); }
  ScriptedInput& input() { return *input_; }

  // Queues key-down events for the characters of `text` (ASCII).
  void type(const std::string& text);
  void key(platform::KeyEvent event);

  // The characters of every row, as UTF-8, trailing blanks kept.
  std::vector<std::string> rows() const;
  // The same with trailing blanks cut, which is how tests draw screens.
  std::vector<std::string> trimmed_rows() const;

 private:
  platform::ConsoleModel console_;
  ScriptedInput* input_;
};

// For the child of a death test: a console of `width` x `height` that lives
// as long as the process, with the channels open on it. When the process
// ends, its rows go to standard error, each after a "|", where the parent
// matches them.
MemoryConsole& start_console_shown_at_exit(int width, int height);

}  // namespace testing_support
