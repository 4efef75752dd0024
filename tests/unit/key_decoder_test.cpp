/*
 * Checks how bytes from a terminal, a pipe or a file become console key events with virtual key,
 * scan code, character and modifier state. Most tests are tables whose rows go through check() and
 * decode(), which feed a new KeyDecoder one read and then move time on, so that whatever still
 * waits is settled. The timing tests drive feed(), advance(), deadline() and finish() themselves,
 * with time points counted from t0, so no test sleeps. The last part feeds StreamKeyDecoder, which
 * takes no times and in which Esc begins no sequence.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/common/stream_key_decoder.h"
#include "tests/support/key_events.h"

namespace {

using platform::KeyDecoder;
using platform::KeyEvent;
using testing_support::key_down;
using testing_support::released;
using namespace std::chrono_literals;

// These are the bit values of a console key event's control key state, written as numbers so that
// a wrong constant in the platform headers would show here. Ctrl and Alt are the left-hand keys'
// bits: a byte stream seldom says which side was held.
constexpr std::uint32_t kShift = 0x10;
constexpr std::uint32_t kCtrl = 0x08;
constexpr std::uint32_t kAlt = 0x02;
constexpr std::uint32_t kEnh = 0x100;

// The default state of 0 suits the release of a modifier key, whose own bit is already gone when
// it goes up.
KeyEvent up(std::uint16_t vk, std::uint16_t scan, char16_t ch, std::uint32_t state = 0) {
  return released(key_down(vk, scan, ch, state));
}

// Used for failure messages. Numbers are in hex to compare with the tables, and the '#' flag
// leaves a zero as plain "0".
std::string describe(const std::vector<KeyEvent>& keys) {
  std::string s;
  char buf[96];
  for (const KeyEvent& k : keys) {
    std::snprintf(buf, sizeof buf, "{%s vk=%#x scan=%#x ch=%#x state=%#x} ",
                  k.key_down ? "down" : "up", k.virtual_key_code, k.virtual_scan_code,
                  static_cast<unsigned>(k.character), k.control_key_state);
    s += buf;
  }
  // An empty list gets a visible word, since several cases expect no keys at all.
  return s.empty() ? "(none)" : s;
}

// An arbitrary origin: the tests depend on differences from it, never on the real clock.
const KeyDecoder::TimePoint t0{};

// All of `bytes` in one read, then time enough for anything incomplete to be
// settled.
std::vector<KeyEvent> decode(const std::string& bytes) {
  // A new decoder for each call, so bytes left waiting by one case can't reach the next.
  KeyDecoder d;
  std::vector<KeyEvent> out;
  d.feed(bytes, t0, out);
  // One second is far beyond the sequence timeout, which the timing tests below hold to more than
  // 40 ms and at most 60 ms. Without this step a lone Esc, "\x1b[" or a cut UTF-8 character would
  // still be waiting and the case would see no key for it.
  d.advance(t0 + 1s, out);
  return out;
}

// The bytes are a std::string because input may hold a NUL: Ctrl+Space is built as std::string(1,
// '\0'), where a literal would end at the NUL and give an empty string.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<KeyEvent> keys;
};

// EXPECT rather than ASSERT, so one failing row doesn't hide the rows after it.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const auto got = decode(c.bytes);
    EXPECT_EQ(got, c.keys) << c.name << ": got " << describe(got) << " expected "
                           << describe(c.keys);
  }
}

// The same keys from every terminal family: the cursor and editing block.
const KeyEvent kUp = key_down(0x26, 0x48, 0, kEnh);
// These keys share their scan codes with the keypad, and the enhanced bit tells them apart: Home
// and keypad 7 are both 0x47, but Home carries kEnh.
const KeyEvent kDown = key_down(0x28, 0x50, 0, kEnh);
const KeyEvent kLeft = key_down(0x25, 0x4B, 0, kEnh);
const KeyEvent kRight = key_down(0x27, 0x4D, 0, kEnh);
const KeyEvent kHome = key_down(0x24, 0x47, 0, kEnh);
const KeyEvent kEnd = key_down(0x23, 0x4F, 0, kEnh);
const KeyEvent kIns = key_down(0x2D, 0x52, 0, kEnh);
const KeyEvent kDel = key_down(0x2E, 0x53, 0, kEnh);
const KeyEvent kPgUp = key_down(0x21, 0x49, 0, kEnh);
const KeyEvent kPgDn = key_down(0x22, 0x51, 0, kEnh);
// F1 to F12; n must be 1 to 12, as it indexes the table unchecked. The table is needed because the
// scan codes jump from 0x44 for F10 to 0x57 for F11, while the virtual key codes run on: f(1) is
// 0x70 and f(12) is 0x7B.
KeyEvent f(int n, std::uint32_t state = 0) {
  static const std::uint16_t scan[] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                                       0x41, 0x42, 0x43, 0x44, 0x57, 0x58};
  return key_down(static_cast<std::uint16_t>(0x6F + n), scan[n - 1], 0, state);
}
// Takes the event by value, so the shared constants stay as they are, and adds bits without
// clearing any: with(kLeft, kCtrl) has state 0x100 | 0x08 = 0x108.
KeyEvent with(KeyEvent e, std::uint32_t state) {
  e.control_key_state |= state;
  return e;
}

TEST(KeyDecoder, PlainBytesAndControlCodesAreTheKeysThatTypeThem) {
  check({
      {"letter", "a", {key_down('A', 0x1E, 'a')}},
      {"capital with Shift", "A", {key_down('A', 0x1E, 'A', kShift)}},
      {"digit", "7", {key_down('7', 0x08, '7')}},
      {"shifted digit", "!", {key_down('1', 0x02, '!', kShift)}},
      {"space", " ", {key_down(0x20, 0x39, ' ')}},
      {"punctuation", "/", {key_down(0xBF, 0x35, '/')}},
      {"Enter is CR", "\r", {key_down(0x0D, 0x1C, 13)}},
      {"Ctrl+J is LF", "\n", {key_down('J', 0x24, 10, kCtrl)}},
      {"Tab", "\t", {key_down(0x09, 0x0F, 9)}},
      {"Backspace as DEL", "\x7f", {key_down(0x08, 0x0E, 8)}},
      {"Backspace as ^H", "\b", {key_down(0x08, 0x0E, 8)}},
      {"Ctrl+A", "\x01", {key_down('A', 0x1E, 1, kCtrl)}},
      {"Ctrl+S", "\x13", {key_down('S', 0x1F, 19, kCtrl)}},
      {"Ctrl+Y", "\x19", {key_down('Y', 0x15, 25, kCtrl)}},
      {"Ctrl+Z", "\x1a", {key_down('Z', 0x2C, 26, kCtrl)}},
      {"Ctrl+C", "\x03", {key_down('C', 0x2E, 3, kCtrl)}},
      {"Ctrl+backslash", "\x1c", {key_down(0xDC, 0x2B, 28, kCtrl)}},
      {"Ctrl+Space", std::string(1, '\0'), {key_down(0x20, 0x39, 0, kCtrl)}},
      {"several at once", "1\r", {key_down('1', 0x02, '1'), key_down(0x0D, 0x1C, 13)}},
  });
}

// A character with no key behind it has zero key and scan codes. Beyond 16 bits it takes two
// events: U+1F600 less 0x10000 is 0xF600, which splits into 0xD83D and 0xDE00. A valid beginning
// that is cut short gives one U+FFFD, as "\xe2\x82" does, while bytes that can't begin or continue
// a valid form give one each, so the surrogate gives three. Literals are split before "a" because
// a hex escape would take that letter as another digit.
TEST(KeyDecoder, Utf8IsDecodedAndMalformedBytesBecomeReplacementsWithoutLosingTheNextKey) {
  check({
      {"two bytes", "\xc3\xa9", {key_down(0, 0, u'\u00e9')}},
      {"Cyrillic", "\xd0\xb6", {key_down(0, 0, u'\u0436')}},
      {"euro sign", "\xe2\x82\xac", {key_down(0, 0, u'\u20ac')}},
      {"beyond 16 bits: two units",
       "\xf0\x9f\x98\x80",
       {key_down(0, 0, 0xD83D), key_down(0, 0, 0xDE00)}},
      {"stray continuation",
       "\x80"
       "a",
       {key_down(0, 0, 0xFFFD), key_down('A', 0x1E, 'a')}},
      {"lead byte cut by a key",
       "\xc3"
       "a",
       {key_down(0, 0, 0xFFFD), key_down('A', 0x1E, 'a')}},
      {"cut three-byte form", "\xe2\x82\r", {key_down(0, 0, 0xFFFD), key_down(0x0D, 0x1C, 13)}},
      {"overlong form", "\xc0\xaf", {key_down(0, 0, 0xFFFD), key_down(0, 0, 0xFFFD)}},
      {"surrogate",
       "\xed\xa0\x80",
       {key_down(0, 0, 0xFFFD), key_down(0, 0, 0xFFFD), key_down(0, 0, 0xFFFD)}},
      {"beyond U+10FFFF",
       "\xf4\x90\x80\x80x",
       {key_down(0, 0, 0xFFFD), key_down(0, 0, 0xFFFD), key_down(0, 0, 0xFFFD),
        key_down(0, 0, 0xFFFD), key_down('X', 0x2D, 'x')}},
      {"lead byte at the end, never completed", "\xe2\x82", {key_down(0, 0, 0xFFFD)}},
      {"lead byte before an escape sequence", "\xc3\x1b[A", {key_down(0, 0, 0xFFFD), kUp}},
  });
}

// The modifier parameter is 1 plus a mask of Shift 1, Alt 2 and Ctrl 4, so 5 is Ctrl, 6 is
// Ctrl+Shift and 7 is Ctrl+Alt. In the modifyOtherKeys form the last number is the character, 65
// for 'A', and Ctrl still turns it into code 1. Ctrl+F3 ends in R like a cursor position report;
// the report "\x1b[12;40R" must be dropped, as a later test checks.
TEST(KeyDecoder, XtermSequences) {
  check({
      {"Up", "\x1b[A", {kUp}},
      {"Down", "\x1b[B", {kDown}},
      {"Right", "\x1b[C", {kRight}},
      {"Left", "\x1b[D", {kLeft}},
      {"Home", "\x1b[H", {kHome}},
      {"End", "\x1b[F", {kEnd}},
      {"application cursor Left", "\x1bOD", {kLeft}},
      {"application cursor Home", "\x1bOH", {kHome}},
      {"application cursor End", "\x1bOF", {kEnd}},
      {"F1 (SS3)", "\x1bOP", {f(1)}},
      {"F4 (SS3)", "\x1bOS", {f(4)}},
      {"F5", "\x1b[15~", {f(5)}},
      {"F10", "\x1b[21~", {f(10)}},
      {"F11", "\x1b[23~", {f(11)}},
      {"F12", "\x1b[24~", {f(12)}},
      {"Shift+Tab", "\x1b[Z", {key_down(0x09, 0x0F, 9, kShift)}},
      {"Ctrl+Left", "\x1b[1;5D", {with(kLeft, kCtrl)}},
      {"Shift+Right", "\x1b[1;2C", {with(kRight, kShift)}},
      {"Alt+Home", "\x1b[1;3H", {with(kHome, kAlt)}},
      {"Ctrl+Shift+End", "\x1b[1;6F", {with(kEnd, kCtrl | kShift)}},
      {"Ctrl+Alt+Up", "\x1b[1;7A", {with(kUp, kCtrl | kAlt)}},
      {"Shift+F1", "\x1b[1;2P", {f(1, kShift)}},
      {"Ctrl+F3", "\x1b[1;5R", {f(3, kCtrl)}},
      {"Ctrl+PgUp", "\x1b[5;5~", {with(kPgUp, kCtrl)}},
      {"Shift+Delete", "\x1b[3;2~", {with(kDel, kShift)}},
      {"Alt+F12", "\x1b[24;3~", {f(12, kAlt)}},
      {"old xterm Ctrl+F1", "\x1bO5P", {f(1, kCtrl)}},
      {"modifyOtherKeys Ctrl+Shift+a", "\x1b[27;6;65~", {key_down('A', 0x1E, 1, kCtrl | kShift)}},
  });
}

// The numbers before the tilde are not consecutive: F5 is 15 but F6 is 17. The Linux console's F
// keys have a second '[' that must not be taken for the end of the sequence, or the letter after
// it would be typed.
TEST(KeyDecoder, Vt220AndLinuxConsoleSequences) {
  check({
      {"Home", "\x1b[1~", {kHome}},
      {"Insert", "\x1b[2~", {kIns}},
      {"Delete", "\x1b[3~", {kDel}},
      {"End", "\x1b[4~", {kEnd}},
      {"PgUp", "\x1b[5~", {kPgUp}},
      {"PgDn", "\x1b[6~", {kPgDn}},
      {"F1", "\x1b[11~", {f(1)}},
      {"F3", "\x1b[13~", {f(3)}},
      {"F6", "\x1b[17~", {f(6)}},
      {"Linux F1", "\x1b[[A", {f(1)}},
      {"Linux F5", "\x1b[[E", {f(5)}},
      {"Linux keypad 5", "\x1b[G", {key_down(0x0C, 0x4C, 0)}},
  });
}

// Here the last byte carries the modifier: '^' is Ctrl, '$' Shift and '@' both. '$' lies in the
// range of intermediate bytes, so it needs a rule of its own to end a sequence, whereas the space
// in "\x1b[1 q" further down does not end one. Lower-case cursor letters mean Shift after "\x1b["
// but Ctrl after "\x1bO".
TEST(KeyDecoder, RxvtSequences) {
  check({
      {"Home", "\x1b[7~", {kHome}},
      {"End", "\x1b[8~", {kEnd}},
      {"Shift+Up", "\x1b[a", {with(kUp, kShift)}},
      {"Shift+Left", "\x1b[d", {with(kLeft, kShift)}},
      {"Ctrl+Left", "\x1bOd", {with(kLeft, kCtrl)}},
      {"Ctrl+Right", "\x1bOc", {with(kRight, kCtrl)}},
      {"Ctrl+Home", "\x1b[7^", {with(kHome, kCtrl)}},
      {"Shift+End", "\x1b[8$", {with(kEnd, kShift)}},
      {"Ctrl+Shift+Delete", "\x1b[3@", {with(kDel, kCtrl | kShift)}},
      {"Ctrl+F2", "\x1b[12^", {f(2, kCtrl)}},
      {"Alt+Up as ESC before the sequence", "\x1b\x1b[A", {with(kUp, kAlt)}},
  });
}

// The digits run from 'p' for 0, so 'u' is 5, with virtual key 0x60 plus the digit. Keypad '/' has
// the main key's scan code 0x35; its virtual key 0x6F and the enhanced bit set it apart.
TEST(KeyDecoder, KeypadInApplicationMode) {
  check({
      {"keypad Enter", "\x1bOM", {key_down(0x0D, 0x1C, 13, kEnh)}},
      {"keypad /", "\x1bOo", {key_down(0x6F, 0x35, '/', kEnh)}},
      {"keypad *", "\x1bOj", {key_down(0x6A, 0x37, '*')}},
      {"keypad -", "\x1bOm", {key_down(0x6D, 0x4A, '-')}},
      {"keypad +", "\x1bOk", {key_down(0x6B, 0x4E, '+')}},
      {"keypad 0", "\x1bOp", {key_down(0x60, 0x52, '0')}},
      {"keypad 5", "\x1bOu", {key_down(0x65, 0x4C, '5')}},
      {"keypad 7", "\x1bOw", {key_down(0x67, 0x47, '7')}},
      {"keypad 9", "\x1bOy", {key_down(0x69, 0x49, '9')}},
      {"Ctrl+keypad /", "\x1bO5o", {key_down(0x6F, 0x35, '/', kEnh | kCtrl)}},
  });
}

// "\x1b[" and "\x1bO" also begin sequences, so they become Alt with a key only when nothing
// follows in time. Of three Escs the first is a key by itself and the last two pair up as Alt+Esc.
TEST(KeyDecoder, AltComesAsAnEscBeforeTheKey) {
  check({
      {"Alt+a",
       "\x1b"
       "a",
       {key_down('A', 0x1E, 'a', kAlt)}},
      {"Alt+Shift+a",
       "\x1b"
       "A",
       {key_down('A', 0x1E, 'A', kAlt | kShift)}},
      {"Alt+1",
       "\x1b"
       "1",
       {key_down('1', 0x02, '1', kAlt)}},
      {"Alt+Enter", "\x1b\r", {key_down(0x0D, 0x1C, 13, kAlt)}},
      {"Alt+Backspace", "\x1b\x7f", {key_down(0x08, 0x0E, 8, kAlt)}},
      {"Alt+Ctrl+a", "\x1b\x01", {key_down('A', 0x1E, 1, kAlt | kCtrl)}},
      {"Alt+[ settled by the timeout", "\x1b[", {key_down(0xDB, 0x1A, '[', kAlt)}},
      {"Alt+Shift+o settled by the timeout", "\x1bO", {key_down('O', 0x18, 'O', kAlt | kShift)}},
      {"Alt+Esc", "\x1b\x1b", {key_down(0x1B, 0x01, 27, kAlt)}},
      // A character no key of the keyboard types takes no Alt: as Alt+key it
      // would stand for a key code with no key behind it.
      {"Alt with a non-ASCII character", "\x1b\xd0\xb6", {key_down(0, 0, u'\u0436')}},
      {"three Escs", "\x1b\x1b\x1b", {key_down(0x1B, 0x01, 27), key_down(0x1B, 0x01, 27, kAlt)}},
  });
}

// The fields are key:shifted:base ; modifiers:event ; text. The text wins as the character, then
// the shifted key, then the keyboard's own layout, as the three Shift cases show. The base key
// names the physical key, which is how U+0439 is found on Q. Event 3 is a release and 2 a repeat.
// Modifiers are again 1 plus a mask, in which Num Lock is 128: 129 gives state 0x20. Keypad digits
// start at 57399, so 57405 is 6.
TEST(KeyDecoder, KittyKeyboardProtocol) {
  check({
      {"a with its text", "\x1b[97;;97u", {key_down('A', 0x1E, 'a')}},
      {"a without text", "\x1b[97u", {key_down('A', 0x1E, 'a')}},
      {"Shift+a, text", "\x1b[97;2;65u", {key_down('A', 0x1E, 'A', kShift)}},
      {"Shift+a, shifted key only", "\x1b[97:65;2u", {key_down('A', 0x1E, 'A', kShift)}},
      {"Shift+1, neither", "\x1b[49;2u", {key_down('1', 0x02, '!', kShift)}},
      {"release of a", "\x1b[97;1:3u", {up('A', 0x1E, 'a')}},
      {"repeat of a is another press", "\x1b[97;1:2u", {key_down('A', 0x1E, 'a')}},
      {"Cyrillic letter on the key of q",
       "\x1b[1081::113;;1081u",
       {key_down('Q', 0x10, u'\u0439')}},
      {"Alt+Cyrillic letter keeps Alt: the key is known",
       "\x1b[1081::113;3u",
       {key_down('Q', 0x10, u'\u0439', kAlt)}},
      {"emoji text: two units",
       "\x1b[128512;;128512u",
       {key_down(0, 0, 0xD83D), key_down(0, 0, 0xDE00)}},
      {"Enter", "\x1b[13u", {key_down(0x0D, 0x1C, 13)}},
      {"Enter released", "\x1b[13;1:3u", {up(0x0D, 0x1C, 13)}},
      {"Esc", "\x1b[27u", {key_down(0x1B, 0x01, 27)}},
      {"Backspace", "\x1b[127u", {key_down(0x08, 0x0E, 8)}},
      {"Tab", "\x1b[9u", {key_down(0x09, 0x0F, 9)}},
      {"Shift+Tab", "\x1b[9;2u", {key_down(0x09, 0x0F, 9, kShift)}},
      {"Ctrl+c", "\x1b[99;5u", {key_down('C', 0x2E, 3, kCtrl)}},
      {"Ctrl+z", "\x1b[122;5u", {key_down('Z', 0x2C, 26, kCtrl)}},
      {"Ctrl+j", "\x1b[106;5u", {key_down('J', 0x24, 10, kCtrl)}},
      {"Ctrl+1 gives no character", "\x1b[49;5u", {key_down('1', 0x02, 0, kCtrl)}},
      {"Alt+a", "\x1b[97;3u", {key_down('A', 0x1E, 'a', kAlt)}},
      {"Left released", "\x1b[1;1:3D", {up(0x25, 0x4B, 0, kEnh)}},
      {"Ctrl+Left", "\x1b[1;5D", {with(kLeft, kCtrl)}},
      {"Delete released", "\x1b[3;1:3~", {up(0x2E, 0x53, 0, kEnh)}},
      {"F1", "\x1b[P", {f(1)}},
      {"keypad 6", "\x1b[57405u", {key_down(0x66, 0x4D, '6')}},
      {"Alt+keypad 6", "\x1b[57405;3u", {key_down(0x66, 0x4D, '6', kAlt)}},
      {"keypad 6 with Num Lock off", "\x1b[57418u", {key_down(0x27, 0x4D, 0)}},
      {"keypad Enter", "\x1b[57414u", {key_down(0x0D, 0x1C, 13, kEnh)}},
      {"keypad /", "\x1b[57410u", {key_down(0x6F, 0x35, '/', kEnh)}},
      {"Num Lock in the modifiers", "\x1b[57400;129u", {key_down(0x61, 0x4F, '1', 0x20)}},
      {"left Alt pressed", "\x1b[57443;3u", {key_down(0x12, 0x38, 0, kAlt)}},
      {"left Alt released", "\x1b[57443;1:3u", {up(0x12, 0x38, 0)}},
      {"right Alt released", "\x1b[57449;1:3u", {up(0x12, 0x38, 0, kEnh)}},
      {"left Shift pressed", "\x1b[57441;2u", {key_down(0x10, 0x2A, 0, kShift)}},
      {"Caps Lock", "\x1b[57358u", {key_down(0x14, 0x3A, 0)}},
      {"a key with no use here (F13)", "\x1b[57376u", {}},
      {"answer to the protocol query", "\x1b[?31u", {}},
  });
}

// The decoder passes on the digits as keys and does not build the character itself; that happens
// in READKEY, which gives 'A' for 65 when Alt goes up. So each release must come through, in
// order, and the last one without the Alt bit.
TEST(KeyDecoder, AltKeypadCodeInTheKittyProtocolIsPressesAndReleases) {
  // Alt down, keypad 6 down and up, keypad 5 down and up, Alt up.
  check(
      {{"Alt+keypad 6 5",
        "\x1b[57443;3u\x1b[57405;3u\x1b[57405;3:3u\x1b[57404;3u\x1b[57404;3:3u\x1b[57443;1:3u",
        {key_down(0x12, 0x38, 0, kAlt), key_down(0x66, 0x4D, '6', kAlt), up(0x66, 0x4D, '6', kAlt),
         key_down(0x65, 0x4C, '5', kAlt), up(0x65, 0x4C, '5', kAlt), up(0x12, 0x38, 0)}}});
}

// The trailing x shows that decoding resumes exactly after the dropped sequence: one byte too few
// would type a stray character and one too many would lose the x. A byte that breaks a sequence is
// not lost with it, so the CR is still Enter. A cut sequence with parameters gives nothing at the
// timeout, unlike a bare "\x1b[", which becomes Alt+[.
TEST(KeyDecoder, UnknownAndBrokenSequencesAreDroppedWhole) {
  check({
      {"unknown tilde key", "\x1b[99~x", {key_down('X', 0x2D, 'x')}},
      {"unknown letter", "\x1b[1;5Yx", {key_down('X', 0x2D, 'x')}},
      {"cursor position report", "\x1b[12;40Rx", {key_down('X', 0x2D, 'x')}},
      {"device attributes answer", "\x1b[?62;22cx", {key_down('X', 0x2D, 'x')}},
      {"SGR mouse report", "\x1b[<0;3;4Mx", {key_down('X', 0x2D, 'x')}},
      {"focus in", "\x1b[Ix", {key_down('X', 0x2D, 'x')}},
      {"intermediate byte", "\x1b[1 qx", {key_down('X', 0x2D, 'x')}},
      {"OSC answer ended by ST", "\x1b]11;rgb:0000/0000/0000\x1b\\x", {key_down('X', 0x2D, 'x')}},
      {"OSC answer ended by BEL", "\x1b]10;?\ax", {key_down('X', 0x2D, 'x')}},
      {"DCS answer", "\x1bP>|xterm(390)\x1b\\x", {key_down('X', 0x2D, 'x')}},
      {"sequence broken by a control byte", "\x1b[1;\r", {key_down(0x0D, 0x1C, 13)}},
      {"sequence broken by a new one", "\x1b[1\x1b[B", {kDown}},
      {"sequence broken by a UTF-8 byte", "\x1b[\xc3\xa9", {key_down(0, 0, u'\u00e9')}},
      {"too many parameters", "\x1b[1;2;3;4;5~x", {key_down('X', 0x2D, 'x')}},
      {"cut short and never completed", "\x1b[1;5", {}},
      {"an overlong sequence, all of it",
       "\x1b[" + std::string(300, '1') + "~x",
       {key_down('X', 0x2D, 'x')}},
  });
}

// --- Time: what an incomplete sequence waits for, and how long.

TEST(KeyDecoder, ALoneEscIsEscOnceItsTimeoutHasPassedAndNotBefore) {
  KeyDecoder d;
  std::vector<KeyEvent> out;
  d.feed("\x1b", t0, out);
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(d.deadline().has_value());
  // The deadline is what a caller may sleep until, so it must be the exact moment at which
  // advance() settles the Esc.
  EXPECT_EQ(*d.deadline(), t0 + KeyDecoder::kSequenceTimeout);
  d.advance(t0 + KeyDecoder::kSequenceTimeout - 1ms, out);
  EXPECT_TRUE(out.empty());
  // The deadline itself counts as passed; a strict comparison in the decoder would leave a caller
  // that wakes exactly then with no key.
  d.advance(t0 + KeyDecoder::kSequenceTimeout, out);
  EXPECT_EQ(out, (std::vector<KeyEvent>{key_down(0x1B, 0x01, 27)}));
  EXPECT_FALSE(d.deadline().has_value());
}

TEST(KeyDecoder, ASequenceSplitAcrossReadsWithinTheTimeoutIsOneKey) {
  KeyDecoder d;
  std::vector<KeyEvent> out;
  d.feed("\x1b[1;", t0, out);
  d.feed("5", t0 + 20ms, out);
  // The wait runs from the first byte, not from the last.
  EXPECT_EQ(*d.deadline(), t0 + KeyDecoder::kSequenceTimeout);
  // This read comes 40 ms after the first byte and must still join it, so the timeout has to be
  // longer than that.
  d.feed("D", t0 + 40ms, out);
  EXPECT_EQ(out, (std::vector<KeyEvent>{with(kLeft, kCtrl)}));
  EXPECT_FALSE(d.deadline().has_value());
}

TEST(KeyDecoder, AKeyAfterTheTimeoutIsNotTakenIntoTheEscBeforeIt) {
  KeyDecoder d;
  std::vector<KeyEvent> out;
  d.feed("\x1b", t0, out);
  // Nobody called advance() at the deadline; the late key still comes after
  // an Esc of its own.
  d.feed("a", t0 + 60ms, out);
  EXPECT_EQ(out, (std::vector<KeyEvent>{key_down(0x1B, 0x01, 27), key_down('A', 0x1E, 'a')}));
}

TEST(KeyDecoder, EscThenASequenceInOneReadAreEscAndTheKey) {
  KeyDecoder d;
  std::vector<KeyEvent> out;
  d.feed("\x1b", t0, out);
  // The second read holds a whole sequence. Had the Esc still been waiting, the two would read as
  // "\x1b\x1b[A", which is Alt+Up.
  d.feed("\x1b[A", t0 + 60ms, out);
  EXPECT_EQ(out, (std::vector<KeyEvent>{key_down(0x1B, 0x01, 27), kUp}));
}

TEST(KeyDecoder, AnIncompleteSequenceAfterCompleteKeysWaitsFromItsOwnFirstByte) {
  KeyDecoder d;
  std::vector<KeyEvent> out;
  d.feed("\xc3", t0, out);
  // This read completes the first character, types b and leaves a new Esc waiting. The wait for
  // the old lead byte must not pass to that Esc, or it would be settled 30 ms too early. The
  // literal is split because b is a hex digit.
  d.feed(
      "\xa9"
      "b\x1b",
      t0 + 30ms, out);
  EXPECT_EQ(out, (std::vector<KeyEvent>{key_down(0, 0, u'\u00e9'), key_down('B', 0x30, 'b')}));
  EXPECT_EQ(*d.deadline(), t0 + 30ms + KeyDecoder::kSequenceTimeout);
}

TEST(KeyDecoder, FinishSettlesWhatWaits) {
  KeyDecoder d;
  std::vector<KeyEvent> out;
  d.feed("x\x1b", t0, out);
  // At the end of input no more time will pass, so finish() settles the Esc without a time point.
  d.finish(out);
  EXPECT_EQ(out, (std::vector<KeyEvent>{key_down('X', 0x2D, 'x'), key_down(0x1B, 0x01, 27)}));
  EXPECT_FALSE(d.deadline().has_value());
}

TEST(KeyDecoder, AnOverlongSequenceIsDroppedEvenWhenItsEndComesInALaterRead) {
  KeyDecoder d;
  std::vector<KeyEvent> out;
  // Neither read holds the whole sequence, so the decoder must remember between them that it is
  // discarding; otherwise the semicolons and the tilde would be typed as keys.
  d.feed("\x1b[" + std::string(200, '1'), t0, out);
  d.feed(std::string(200, ';') + "~z", t0 + 10ms, out);
  EXPECT_EQ(out, (std::vector<KeyEvent>{key_down('Z', 0x2C, 'z')}));
}

// Reads cut as the fuzz target cuts them: a control byte gives the length
// (low 5 bits) and the pause before the read (high 3 bits, 10 ms steps).
void feed_in_timed_reads(KeyDecoder& d, const std::string& data, std::vector<KeyEvent>& out) {
  auto now = t0;
  std::size_t i = 0;
  while (i < data.size()) {
    const auto control = static_cast<unsigned char>(data[i++]);
    // Cut to what is left, so the last read may be shorter than its control byte asks. A length of
    // 0 is allowed and feeds an empty read. The byte 0x5b, for example, gives 27 bytes after a
    // pause of 20 ms.
    const std::size_t length = std::min<std::size_t>(control & 0x1F, data.size() - i);
    now += std::chrono::milliseconds(10 * (control >> 5));
    // Time moves before the bytes arrive, so waits that have run out are settled first, as with a
    // caller that sleeps until the deadline.
    d.advance(now, out);
    d.feed(data.substr(i, length), now, out);
    i += length;
    const auto deadline = d.deadline();
    // After a read at `now`, whatever still waits must end at `now` or later. A failed ASSERT
    // returns from this helper, which is why it returns void and hands the keys back through
    // `out`.
    ASSERT_FALSE(deadline && *deadline < now) << "a wait that ended before the read at " << i;
  }
}

std::string from_hex(const std::string& hex) {
  std::string out;
  // Takes two digits at a time; an odd digit at the end is ignored.
  for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16)));
  return out;
}

TEST(KeyDecoder, NoWaitEverEndsBeforeTheReadThatIsBeingDecoded) {
  // Found by the fuzz target: an ESC held back while a discarded sequence
  // waited for its end began a new sequence whose wait was counted from long
  // before.
  const std::string found = from_hex(
      "005b383b333737364038381b370000000009000000000000000000000000854300000043"
      "431b500000151515151515151515152d0015151515151515151515151515151515151515"
      "151515151515151515151515151515151515151515151515151515191515151115151515"
      "151515151515151515151515ff7d15151515151531241515151515151515151515151515"
      "151515151515151515151515151515151515151515151515151515151515151515151515"
      "151515151515151515151515151515151515151b20000080431b5b357e43431b5000fa43"
      "4300000000004034901b50");
  KeyDecoder d;
  std::vector<KeyEvent> out;
  // The keys are not compared: the check is the one on the deadline inside the helper, made after
  // each read.
  feed_in_timed_reads(d, found, out);
}

// --- Pipes and files.

std::vector<KeyEvent> stream(const std::vector<std::string>& reads) {
  // One decoder takes all the reads, so a CR LF pair or a character split between two reads is
  // seen as one.
  platform::StreamKeyDecoder d;
  std::vector<KeyEvent> out;
  for (const auto& r : reads) d.feed(r, out);
  // Needed for input that ends inside a character: "1\xe2\x82" gives its U+FFFD here.
  d.finish(out);
  return out;
}

// A CR gives Enter at once and an LF straight after it is swallowed, even from the next read. An
// LF swallows nothing, so LF CR is two Enters, and so are two LFs.
TEST(StreamKeyDecoder, LineEndsOfEveryKindAreOneEnterAndEscIsAKey) {
  const KeyEvent enter = key_down(0x0D, 0x1C, 13);
  const KeyEvent one = key_down('1', 0x02, '1');
  struct StreamCase {
    const char* name;
    std::vector<std::string> reads;
    std::vector<KeyEvent> keys;
  };
  const std::vector<StreamCase> cases = {
      {"LF", {"1\n1"}, {one, enter, one}},
      {"CR", {"1\r1"}, {one, enter, one}},
      {"CR LF", {"1\r\n1"}, {one, enter, one}},
      {"CR LF split across reads", {"1\r", "\n1"}, {one, enter, one}},
      {"LF CR is two", {"\n\r"}, {enter, enter}},
      {"empty lines", {"\n\n"}, {enter, enter}},
      {"Esc is not the start of a sequence",
       {"\x1b[A"},
       {key_down(0x1B, 0x01, 27), key_down(0xDB, 0x1A, '['), key_down('A', 0x1E, 'A', kShift)}},
      {"Tab and Backspace",
       {"\t\x7f\b"},
       {key_down(0x09, 0x0F, 9), key_down(0x08, 0x0E, 8), key_down(0x08, 0x0E, 8)}},
      {"UTF-8 split across reads", {"\xd0", "\xb6"}, {key_down(0, 0, u'\u0436')}},
      {"cut at the end", {"1\xe2\x82"}, {one, key_down(0, 0, 0xFFFD)}},
  };
  for (const auto& c : cases) {
    const auto got = stream(c.reads);
    EXPECT_EQ(got, c.keys) << c.name << ": got " << describe(got);
  }
}

}  // namespace
