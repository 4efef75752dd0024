#include "platform/terminal/key_sequences.h"

#include <array>
#include <string>

#include "platform/common/utf16.h"
#include "platform/utf8.h"

namespace platform {
namespace {

constexpr std::uint32_t kShift = kShiftPressed;
constexpr std::uint32_t kCtrl = kLeftCtrlPressed;
constexpr std::uint32_t kAlt = kLeftAltPressed;

// A key sequence in its plain form: the parameters that carry modifiers or
// the event type are taken out before the lookup (CSI 1;5D is looked up as
// CSI D, CSI 5;2~ as CSI 5~, rxvt's CSI 5^ as CSI 5~ with Ctrl).
struct SequenceEntry {
  std::string_view bytes;
  PcKey key;
  std::uint32_t modifiers;  // held by the sequence's own definition
};

const std::vector<SequenceEntry>& sequence_table() {
  using namespace pc_key;
  static const std::vector<SequenceEntry> table = {
      // Cursor block: xterm, VT220, rxvt, Linux console; ESC O forms in the
      // application cursor mode.
      {"\x1b[A", kUp, 0},
      {"\x1b[B", kDown, 0},
      {"\x1b[C", kRight, 0},
      {"\x1b[D", kLeft, 0},
      {"\x1b[H", kHome, 0},
      {"\x1b[F", kEnd, 0},
      {"\x1bOA", kUp, 0},
      {"\x1bOB", kDown, 0},
      {"\x1bOC", kRight, 0},
      {"\x1bOD", kLeft, 0},
      {"\x1bOH", kHome, 0},
      {"\x1bOF", kEnd, 0},
      {"\x1b[1~", kHome, 0},
      {"\x1b[2~", kInsert, 0},
      {"\x1b[3~", kDelete, 0},
      {"\x1b[4~", kEnd, 0},
      {"\x1b[5~", kPageUp, 0},
      {"\x1b[6~", kPageDown, 0},
      // rxvt: Home and End; Shift and Ctrl with the arrows.
      {"\x1b[7~", kHome, 0},
      {"\x1b[8~", kEnd, 0},
      {"\x1b[a", kUp, kShift},
      {"\x1b[b", kDown, kShift},
      {"\x1b[c", kRight, kShift},
      {"\x1b[d", kLeft, kShift},
      {"\x1bOa", kUp, kCtrl},
      {"\x1bOb", kDown, kCtrl},
      {"\x1bOc", kRight, kCtrl},
      {"\x1bOd", kLeft, kCtrl},
      // Keypad 5 with Num Lock off: xterm, and the Linux console.
      {"\x1b[E", kKeypadBegin, 0},
      {"\x1bOE", kKeypadBegin, 0},
      {"\x1b[G", kKeypadBegin, 0},
      // Function keys: VT100 and xterm F1-F4 (CSI P..S carry xterm's
      // modifiers), VT220 and rxvt, Linux console F1-F5.
      {"\x1bOP", function_key(1), 0},
      {"\x1bOQ", function_key(2), 0},
      {"\x1bOR", function_key(3), 0},
      {"\x1bOS", function_key(4), 0},
      {"\x1b[P", function_key(1), 0},
      {"\x1b[Q", function_key(2), 0},
      {"\x1b[R", function_key(3), 0},
      {"\x1b[S", function_key(4), 0},
      {"\x1b[11~", function_key(1), 0},
      {"\x1b[12~", function_key(2), 0},
      {"\x1b[13~", function_key(3), 0},
      {"\x1b[14~", function_key(4), 0},
      {"\x1b[15~", function_key(5), 0},
      {"\x1b[17~", function_key(6), 0},
      {"\x1b[18~", function_key(7), 0},
      {"\x1b[19~", function_key(8), 0},
      {"\x1b[20~", function_key(9), 0},
      {"\x1b[21~", function_key(10), 0},
      {"\x1b[23~", function_key(11), 0},
      {"\x1b[24~", function_key(12), 0},
      {"\x1b[[A", function_key(1), 0},
      {"\x1b[[B", function_key(2), 0},
      {"\x1b[[C", function_key(3), 0},
      {"\x1b[[D", function_key(4), 0},
      {"\x1b[[E", function_key(5), 0},
      // Shift+Tab.
      {"\x1b[Z", kTab, kShift},
      // The keypad in the application keypad mode.
      {"\x1bOM", kKeypadEnter, 0},
      {"\x1bOo", kKeypadDivide, 0},
      {"\x1bOj", kKeypadMultiply, 0},
      {"\x1bOk", kKeypadAdd, 0},
      {"\x1bOm", kKeypadSubtract, 0},
      {"\x1bOn", kKeypadDecimal, 0},
      {"\x1bOp", keypad_digit_key(0), 0},
      {"\x1bOq", keypad_digit_key(1), 0},
      {"\x1bOr", keypad_digit_key(2), 0},
      {"\x1bOs", keypad_digit_key(3), 0},
      {"\x1bOt", keypad_digit_key(4), 0},
      {"\x1bOu", keypad_digit_key(5), 0},
      {"\x1bOv", keypad_digit_key(6), 0},
      {"\x1bOw", keypad_digit_key(7), 0},
      {"\x1bOx", keypad_digit_key(8), 0},
      {"\x1bOy", keypad_digit_key(9), 0},
  };
  return table;
}

// The kitty keyboard protocol's numbers for keys that are not text.
struct KittyEntry {
  std::uint32_t code;
  PcKey key;
};

const std::vector<KittyEntry>& kitty_table() {
  using namespace pc_key;
  static const std::vector<KittyEntry> table = {
      {27, kEscape},
      {13, kEnter},
      {9, kTab},
      {127, kBackspace},
      {57399, keypad_digit_key(0)},
      {57400, keypad_digit_key(1)},
      {57401, keypad_digit_key(2)},
      {57402, keypad_digit_key(3)},
      {57403, keypad_digit_key(4)},
      {57404, keypad_digit_key(5)},
      {57405, keypad_digit_key(6)},
      {57406, keypad_digit_key(7)},
      {57407, keypad_digit_key(8)},
      {57408, keypad_digit_key(9)},
      {57409, kKeypadDecimal},
      {57410, kKeypadDivide},
      {57411, kKeypadMultiply},
      {57412, kKeypadSubtract},
      {57413, kKeypadAdd},
      {57414, kKeypadEnter},
      {57417, keypad_navigation_key(4)},
      {57418, keypad_navigation_key(6)},
      {57419, keypad_navigation_key(8)},
      {57420, keypad_navigation_key(2)},
      {57421, keypad_navigation_key(9)},
      {57422, keypad_navigation_key(3)},
      {57423, keypad_navigation_key(7)},
      {57424, keypad_navigation_key(1)},
      {57425, keypad_navigation_key(0)},
      {57426, kKeypadDelete},
      {57427, kKeypadBegin},
      {57358, kCapsLock},
      {57359, kScrollLock},
      {57360, kNumLock},
      {57441, kLeftShift},
      {57442, kLeftControl},
      {57443, kLeftAlt},
      {57447, kRightShift},
      {57448, kRightControl},
      {57449, kRightAlt},
  };
  return table;
}

// Kitty's private-use range of key numbers; a number there that the table
// does not name is a key we have no use for.
constexpr std::uint32_t kKittyPrivateFirst = 57344;
constexpr std::uint32_t kKittyPrivateLast = 63743;

// Sequences are never longer than this; a longer "sequence" is noise.
constexpr std::size_t kMaxParameters = 4;
constexpr std::size_t kMaxSubParameters = 4;
constexpr std::uint32_t kNumberCap = 0x10FFFF + 1;

// The parameters of a CSI or SS3 sequence: fields split by ";", each split
// into sub-parameters by ":". 0 stands for an empty (default) value.
struct Parameters {
  std::array<std::array<std::uint32_t, kMaxSubParameters>, kMaxParameters> value{};
  std::array<std::size_t, kMaxParameters> subs{};
  std::size_t fields = 0;
  bool valid = true;

  std::uint32_t get(std::size_t field, std::size_t sub = 0) const {
    return field < fields && sub < subs[field] ? value[field][sub] : 0;
  }
};

Parameters parse_parameters(std::string_view text) {
  Parameters p;
  if (text.empty()) return p;
  p.fields = 1;
  p.subs[0] = 1;
  for (char ch : text) {
    if (ch == ';') {
      if (p.fields == kMaxParameters) return p.valid = false, p;
      p.subs[p.fields++] = 1;
    } else if (ch == ':') {
      std::size_t& n = p.subs[p.fields - 1];
      if (n == kMaxSubParameters) return p.valid = false, p;
      ++n;
    } else if (ch >= '0' && ch <= '9') {
      std::uint32_t& v = p.value[p.fields - 1][p.subs[p.fields - 1] - 1];
      v = v * 10 + static_cast<std::uint32_t>(ch - '0');
      if (v > kNumberCap) v = kNumberCap;
    } else {
      return p.valid = false, p;
    }
  }
  return p;
}

// xterm's and kitty's modifier parameter: 1 + a bit set (1 Shift, 2 Alt,
// 4 Ctrl, ...; kitty's 128 is Num Lock).
std::uint32_t modifiers_from_parameter(std::uint32_t m) {
  if (m == 0) return 0;
  const std::uint32_t bits = m - 1;
  std::uint32_t state = 0;
  if (bits & 1) state |= kShift;
  if (bits & 2) state |= kAlt;
  if (bits & 4) state |= kCtrl;
  if (bits & 128) state |= kNumLockOn;
  return state;
}

SequenceMatch found(std::size_t length, std::vector<KeyEvent> keys) {
  return SequenceMatch{SequenceMatchKind::kFound, length, std::move(keys)};
}
SequenceMatch not_found(std::size_t length) {
  return SequenceMatch{SequenceMatchKind::kNotFound, length, {}};
}
SequenceMatch partial() {
  return SequenceMatch{};
}

const SequenceEntry* find_sequence(std::string_view canonical) {
  for (const SequenceEntry& e : sequence_table())
    if (e.bytes == canonical) return &e;
  return nullptr;
}

// A key of the table with the modifiers of the sequence and its event type
// (kitty: 1 press, 2 repeat, 3 release).
SequenceMatch table_key(std::size_t length, std::string_view canonical, std::uint32_t modifiers,
                        std::uint32_t event_type) {
  const SequenceEntry* e = find_sequence(canonical);
  if (!e) return not_found(length);
  return found(length, {key_event(e->key, e->modifiers | modifiers, event_type != 3)});
}

// A kitty key report, CSI code[:shifted[:base]] ; modifiers[:event] ; text u.
SequenceMatch kitty_key(std::size_t length, const Parameters& p) {
  const std::uint32_t code = p.get(0, 0);
  const std::uint32_t shifted = p.get(0, 1);
  const std::uint32_t base = p.get(0, 2);
  const std::uint32_t modifiers = modifiers_from_parameter(p.get(1, 0));
  const bool down = p.get(1, 1) != 3;
  for (const KittyEntry& e : kitty_table())
    if (e.code == code) return found(length, {key_event(e.key, modifiers, down)});
  if (code < 32 || code == 127 || code >= kNumberCap ||
      (code >= kKittyPrivateFirst && code <= kKittyPrivateLast) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return not_found(length);

  // A text key. Its place on the keyboard comes from the key of the base
  // layout where the terminal reports one.
  PcKey key = key_for_character(base != 0 ? base : code).key;
  std::vector<KeyEvent> keys;
  if (modifiers & kCtrl) {
    key.character = control_character((modifiers & kShift) ? shifted_character(code) : code);
    // Neither a character nor a place on the keyboard: nothing to report.
    if (key.character == 0 && key.scan_code == 0) return not_found(length);
    keys.push_back(key_event(key, modifiers, down));
    return found(length, std::move(keys));
  }
  std::u32string text;
  for (std::size_t k = 0; k < p.subs[2] && p.fields > 2; ++k)
    if (p.get(2, k) != 0 && p.get(2, k) < kNumberCap) text.push_back(p.get(2, k));
  if (text.empty()) {
    char32_t c = code;
    if (modifiers & kShift) c = shifted != 0 ? shifted : shifted_character(code);
    text.push_back(c);
  }
  for (char32_t c : text) {
    if (c >= 0xD800 && c <= 0xDFFF) c = kReplacementCharacter;
    for_each_utf16_unit(c, [&](char16_t unit) {
      key.character = unit;
      keys.push_back(key_event(key, modifiers, down));
    });
  }
  return found(length, std::move(keys));
}

// A complete CSI sequence: ESC [ parameters intermediates final.
SequenceMatch interpret_csi(std::size_t length, char private_marker, std::string_view parameters,
                            std::string_view intermediates, char final_byte) {
  if (private_marker != 0 || !intermediates.empty()) return not_found(length);
  const Parameters p = parse_parameters(parameters);
  if (!p.valid) return not_found(length);
  if (final_byte == 'u') return kitty_key(length, p);
  if (final_byte == '~' && p.get(0) == 27 && p.fields == 3) {
    // xterm's modifyOtherKeys: CSI 27 ; modifiers ; code ~.
    Parameters as_kitty;
    as_kitty.fields = 2;
    as_kitty.subs = {1, 1, 0, 0};
    as_kitty.value[0][0] = p.get(2);
    as_kitty.value[1][0] = p.get(1);
    return kitty_key(length, as_kitty);
  }
  if (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@') {
    const std::uint32_t number = p.get(0);
    if (number == 0 || p.subs[0] > 1) return not_found(length);
    if (number >= kKittyPrivateFirst && number <= kKittyPrivateLast) return kitty_key(length, p);
    std::uint32_t modifiers = modifiers_from_parameter(p.get(1));
    if (final_byte == '^') modifiers |= kCtrl;
    if (final_byte == '$') modifiers |= kShift;
    if (final_byte == '@') modifiers |= kCtrl | kShift;
    const std::string canonical = "\x1b[" + std::to_string(number) + "~";
    return table_key(length, canonical, modifiers, p.get(1, 1));
  }
  // A letter: no first parameter, or 1 before the modifiers.
  if (p.fields > 2 || p.subs[0] > 1 || (p.get(0) != 0 && p.get(0) != 1) ||
      (p.fields == 1 && p.get(0) != 0))
    return not_found(length);
  const char canonical[] = {kEsc, '[', final_byte};
  return table_key(length, std::string_view(canonical, 3), modifiers_from_parameter(p.get(1)),
                   p.get(1, 1));
}

SequenceMatch match_csi(std::string_view s) {
  std::size_t i = 2;
  if (i == s.size()) return partial();
  if (s[i] == '[') {
    // The Linux console's F1-F5: ESC [ [ A..E.
    if (i + 1 == s.size()) return partial();
    const auto b = static_cast<unsigned char>(s[i + 1]);
    if (!is_final_byte(b)) return not_found(i + 1);
    const std::string_view canonical = s.substr(0, 4);
    return table_key(4, canonical, 0, 1);
  }
  char private_marker = 0;
  if (s[i] >= 0x3C && s[i] <= 0x3F) private_marker = s[i++];
  const std::size_t parameters_start = i;
  while (i < s.size() && is_parameter_byte(static_cast<unsigned char>(s[i]))) ++i;
  const std::string_view parameters = s.substr(parameters_start, i - parameters_start);
  // rxvt ends a sequence with "$" for Shift: after plain digits only.
  if (i < s.size() && s[i] == '$' && private_marker == 0 && !parameters.empty() &&
      parameters.find_first_not_of("0123456789") == std::string_view::npos)
    return interpret_csi(i + 1, 0, parameters, {}, '$');
  const std::size_t intermediates_start = i;
  while (i < s.size() && is_intermediate_byte(static_cast<unsigned char>(s[i]))) ++i;
  if (i == s.size()) return partial();
  const auto b = static_cast<unsigned char>(s[i]);
  if (!is_final_byte(b)) return not_found(i);
  return interpret_csi(i + 1, private_marker, parameters,
                       s.substr(intermediates_start, i - intermediates_start), s[i]);
}

SequenceMatch match_ss3(std::string_view s) {
  std::size_t i = 2;
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
  if (i == s.size()) return partial();
  const auto b = static_cast<unsigned char>(s[i]);
  if (!is_final_byte(b)) return not_found(i);
  const Parameters p = parse_parameters(s.substr(2, i - 2));
  if (!p.valid || p.fields > 2) return not_found(i + 1);
  // Old xterm puts the modifier alone (ESC O 5 P), newer ones after a 1.
  const std::uint32_t m = p.fields == 2 ? p.get(1) : p.get(0);
  const char canonical[] = {kEsc, 'O', s[i]};
  return table_key(i + 1, std::string_view(canonical, 3), modifiers_from_parameter(m), 1);
}

// OSC, DCS, APC, PM and SOS: strings a terminal sends in answers, ended by ST
// (ESC \) or BEL. None is a key.
SequenceMatch match_string(std::string_view s) {
  for (std::size_t i = 2; i < s.size(); ++i) {
    if (s[i] == '\a') return not_found(i + 1);
    if (s[i] == kEsc) {
      if (i + 1 == s.size()) return partial();
      return s[i + 1] == '\\' ? not_found(i + 2) : not_found(i);
    }
  }
  return partial();
}

void add_alt(std::vector<KeyEvent>& keys) {
  for (KeyEvent& k : keys)
    if (k.virtual_key_code != 0 || k.virtual_scan_code != 0) k.control_key_state |= kAlt;
}

}  // namespace

SequenceMatch match_escape_sequence(std::string_view s) {
  if (s.size() < 2) return partial();
  const auto b = static_cast<unsigned char>(s[1]);
  switch (b) {
    case '[':
      return match_csi(s);
    case 'O':
      return match_ss3(s);
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
      return match_string(s);
    case 0x1B: {
      // A third ESC: the first cannot be Alt with Alt; it is Esc alone.
      if (s.size() > 2 && s[2] == kEsc) return found(1, {key_event(pc_key::kEscape, 0)});
      // Alt with a key that is itself a sequence (rxvt: ESC ESC [ A).
      SequenceMatch inner = match_escape_sequence(s.substr(1));
      if (inner.kind == SequenceMatchKind::kPartial) return inner;
      inner.length += 1;
      add_alt(inner.keys);
      return inner;
    }
    default:
      break;
  }
  // Alt with a plain key.
  std::vector<KeyEvent> keys;
  const std::size_t length = append_plain_key(s.substr(1), kAlt, keys);
  if (length == 0) return partial();
  return found(1 + length, std::move(keys));
}

}  // namespace platform
