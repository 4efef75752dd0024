#include "platform/common/plain_keys.h"

#include "platform/common/utf16.h"
#include "platform/utf8.h"

namespace platform {

KeyEvent key_event(const PcKey& key, std::uint32_t modifiers, bool key_down) {
  KeyEvent e;
  e.key_down = key_down;
  e.virtual_key_code = key.virtual_key;
  e.virtual_scan_code = key.scan_code;
  e.character = key.character;
  if (key.virtual_key == 0 && key.scan_code == 0)
    modifiers &= ~(kLeftAltPressed | kRightAltPressed);
  e.control_key_state = modifiers | (key.enhanced ? kEnhancedKey : 0);
  return e;
}

void append_character_keys(char32_t c, std::uint32_t modifiers, std::vector<KeyEvent>& out) {
  TypedKey typed = key_for_character(c);
  for_each_utf16_unit(c, [&](char16_t unit) {
    typed.key.character = unit;
    out.push_back(key_event(typed.key, typed.modifiers | modifiers));
  });
}

std::size_t append_plain_key(std::string_view bytes, std::uint32_t modifiers,
                             std::vector<KeyEvent>& out) {
  const auto b = static_cast<unsigned char>(bytes[0]);
  if (b < 0x20 || b == 0x7F) {
    const TypedKey typed = key_for_control_byte(b);
    out.push_back(key_event(typed.key, typed.modifiers | modifiers));
    return 1;
  }
  const Utf8Step step = decode_utf8(bytes);
  if (step.kind == Utf8Kind::kPartial) return 0;
  append_character_keys(step.code_point, modifiers, out);
  return step.length;
}

}  // namespace platform
