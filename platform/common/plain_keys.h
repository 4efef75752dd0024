// The keys that are no escape sequence, as typed at a terminal or read from a
// pipe: a control byte as the key that types it, an ordinary character as the
// key of a PC keyboard that gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/common/pc_keys.h"
#include "platform/console_types.h"

namespace platform {

// The event of `key` typed with `modifiers` held: the enhanced bit where the
// key has it; Alt only for a key with a place on the keyboard (a character
// that no key types cannot take part in an Alt combination).
KeyEvent key_event(const PcKey& key, std::uint32_t modifiers, bool key_down = true);

// The events of an ordinary character (not a control code) typed at the
// terminal: one per UTF-16 unit.
void append_character_keys(char32_t c, std::uint32_t modifiers, std::vector<KeyEvent>& out);

// The events of the key at the start of `bytes` that is not a sequence, typed
// with `modifiers` held: a control byte as the key that types it, or one UTF-8
// character. Returns the bytes it took; 0 while the character has not fully
// arrived.
std::size_t append_plain_key(std::string_view bytes, std::uint32_t modifiers,
                             std::vector<KeyEvent>& out);

}  // namespace platform
