// The keys a terminal reports held, read from its bytes: presses and repeats
// hold a key, its release lets it go, whatever else the bytes hold.
#include "platform/terminal/pressed_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using platform::PressedKeys;

// Scans the bytes in one call on a fresh PressedKeys, so no key or half-read report carries over
// from one case to the next.
std::size_t held_after(std::string_view bytes) {
  PressedKeys pressed;
  pressed.scan(bytes.data(), bytes.size());
  return pressed.held();
}

// A key is known by its number together with its final byte, and the part after the colon in the
// second parameter tells the event: 1 a press, 2 a repeat, 3 a release. With no event given it is
// a press. For "two keys, one released", 57441 and 97 go down, then 97;2:3u takes 97 away and
// leaves 1.
TEST(PressedKeys, HoldsTheKeysReportedDownUntilTheirRelease) {
  const struct {
    const char* name;
    std::string bytes;
    std::size_t held;
  } cases[] = {
      {"nothing", "", 0},
      {"Enter pressed", "\x1b[13u", 1},
      {"Enter pressed and released", "\x1b[13u\x1b[13;1:3u", 0},
      {"the release before the press is of another press", "\x1b[13;1:3u\x1b[13u", 1},
      {"a text key with its text", "\x1b[49;;49u", 1},
      {"a text key released", "\x1b[49;;49u\x1b[49;1:3u", 0},
      {"a shifted key, released with Shift", "\x1b[97:65;2;65u\x1b[97:65;2:3u", 0},
      {"a repeat keeps the key held", "\x1b[97u\x1b[97;1:2u", 1},
      {"an explicit press", "\x1b[97;1:1u", 1},
      {"two keys, one released", "\x1b[57441;2u\x1b[97;2u\x1b[97;2:3u", 1},
      {"Shift released after its key", "\x1b[57441;2u\x1b[97;2u\x1b[97;2:3u\x1b[57441;1:3u", 0},
      {"a cursor key in the legacy form", "\x1b[1;1A", 1},
      {"a cursor key without its number, released", "\x1b[A\x1b[1;1:3A", 0},
      {"a ~ key released", "\x1b[3~\x1b[3;1:3~", 0},
      {"F1 in the legacy form, released", "\x1b[P\x1b[1;1:3P", 0},
      {"the same number, another final byte", "\x1b[1;1A\x1b[1;1:3B", 1},
      {"a terminal's answer is no key", "\x1b[?0u\x1b[>1u\x1b[12;5R", 0},
      {"plain text is no key", "hello\r", 0},
      {"a sequence with an intermediate byte is no key", "\x1b[1 q", 0},
      {"an escape in the middle starts afresh", "\x1b[13\x1b[97u", 1},
      {"a control code breaks the report", "\x1b[1\n3u", 0},
      {"a report too long to be one", "\x1b[" + std::string(100, '1') + "u", 0},
      {"a huge number is still a key", "\x1b[99999999999999u\x1b[99999999999999;1:3u", 0},
      {"SS3 forms are no report", "\x1bOA", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(held_after(c.bytes), c.held) << c.name;
}

TEST(PressedKeys, AReportCutBetweenReadsIsCompleted) {
  // Key 49 goes down, then key 13, then 49 is released, so only 13 remains. Losing the press of 13
  // would give 0, and losing the release would give 2.
  const std::string bytes = "\x1b[49;;49u\x1b[13u\x1b[49;1:3u";
  // Both ends are included: a cut at 0 or at the full size makes one of the two scans empty, which
  // must change nothing.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    PressedKeys pressed;
    pressed.scan(bytes.data(), cut);
    pressed.scan(bytes.data() + cut, bytes.size() - cut);
    EXPECT_EQ(pressed.held(), 1u) << "cut at " << cut;
  }
}

TEST(PressedKeys, FollowsAHandfulOfKeysAndForgetsOnClear) {
  PressedKeys pressed;
  std::string bytes;
  // Forty different keys, 97 to 136, are pressed and none released, so the count must stop at
  // kMaxPressed.
  for (int k = 0; k < 40; ++k) bytes += "\x1b[" + std::to_string(97 + k) + "u";
  pressed.scan(bytes.data(), bytes.size());
  EXPECT_EQ(pressed.held(), PressedKeys::kMaxPressed);
  const std::string release = "\x1b[97;1:3u";
  pressed.scan(release.data(), release.size());
  // The release of 97, the first key pressed, still lowers the count: keys beyond the limit are
  // dropped and do not push out earlier ones.
  EXPECT_EQ(pressed.held(), PressedKeys::kMaxPressed - 1);
  // Half a report, then clear: the rest is text.
  const std::string half = "\x1b[98;1";
  pressed.scan(half.data(), half.size());
  pressed.clear();
  EXPECT_EQ(pressed.held(), 0u);
  const std::string rest = ":3u\x1b[200u";
  pressed.scan(rest.data(), rest.size());
  // Nothing was held after the clear, so this one key is 200.
  EXPECT_EQ(pressed.held(), 1u);
}

}  // namespace
