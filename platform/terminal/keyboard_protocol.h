// The kitty keyboard protocol (progressive enhancement), as far as the
// terminal backend uses it: asked for at start-up, pushed only when the
// terminal answered, popped once for each push.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The query for the current flags, CSI ? u. A terminal that knows the protocol
// answers CSI ? flags u, before its answer to any query sent after this one.
inline constexpr std::string_view kKeyboardProtocolQuery = "\x1b[?u";

// Removes the first answer to the query from `bytes`; false when there is none.
bool take_keyboard_protocol_answer(std::string& bytes);

// Pushes onto the terminal's stack of keyboard modes, and pops again, the
// flags the key decoder reads best.
std::string_view keyboard_protocol_enter();
std::string_view keyboard_protocol_leave();

}  // namespace platform
