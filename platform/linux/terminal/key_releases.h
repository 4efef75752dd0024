// The releases of the keys pressed under the keyboard protocol's key
// releases. The terminal sends each release when the key goes up, whenever
// that is; if the program has handed the terminal back by then, the shell
// reads the release and shows it as text. So the way out waits a moment for
// the releases still due, and takes them itself.
#pragma once

#include <chrono>
#include <string_view>

namespace platform {

// The longest the way out waits for the keys still held. A quick press is
// up again within a few tens of milliseconds; a key held longer than this is
// left to the terminal, whose protocol is popped by the time it goes up.
inline constexpr std::chrono::milliseconds kKeyReleaseWait{200};

// From now on the key reports read from the terminal on `fd` are followed
// (the protocol with key releases has been pushed there).
void follow_key_releases(int fd);
// Bytes the program read from that terminal.
void note_terminal_bytes(std::string_view bytes);
// Reads the terminal until every key followed is up again, or for
// kKeyReleaseWait at most; what it reads is dropped. Async-signal-safe.
void await_key_releases();
// The keys held are no longer followed (the terminal was handed back: their
// releases went elsewhere). Async-signal-safe.
void forget_pressed_keys();

}  // namespace platform
