// A host takes screen deliveries from other processes. Whatever bytes come,
// the parser either refuses them or hands back a screen whose every part
// agrees with the payload, and the text forms of an accepted screen have one
// line per row: never a crash, a read past the payload or an allocation the
// payload does not pay for.
//
// The input is taken both as a payload of its own and as edits to a valid
// delivery, so that the fuzzer reaches records that are nearly consistent.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/screen_message.h"
#include "host/screen_text.h"
#include "platform/handoff/socket_frames.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

std::size_t count_lines(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

void try_payload(const std::vector<std::uint8_t>& payload) {
  host::ReceivedScreen screen;
  std::string error;
  if (!host::parse_screen_message(payload.data(), payload.size(), screen, error)) {
    check(!error.empty(), "a refusal without a reason");
    return;
  }
  const std::uint64_t cells = static_cast<std::uint64_t>(screen.width) * screen.height;
  check(screen.cells.size() == cells, "cells disagree with the size");
  check(payload.size() == host::kConsoleRecordSize + 4 * cells, "payload size disagrees");
  check(static_cast<std::uint64_t>(screen.length) == 2 * cells, "length disagrees");
  check(screen.cursor_x < screen.width && screen.cursor_y < screen.height, "cursor outside");
  check(count_lines(host::plain_text(screen)) == screen.height, "plain text rows");
  check(count_lines(host::ansi_text(screen)) == screen.height, "ANSI rows");
}

// A 5x3 screen with the cursor at (4, 2).
std::vector<std::uint8_t> valid_delivery() {
  std::vector<std::uint8_t> bytes(host::kConsoleRecordSize + 4 * 15);
  platform::store_le32(&bytes[0], 4);
  platform::store_le32(&bytes[4], 2);
  platform::store_le32(&bytes[8], 5);
  platform::store_le32(&bytes[12], 3);
  platform::store_le16(&bytes[16], 0x07);
  platform::store_le32(&bytes[20], 30);
  for (std::size_t k = 0; k < 15; ++k) platform::store_le16(&bytes[28 + 4 * k], 'a' + k);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The edits start from a delivery the parser takes.
  static const bool base_accepted = [] {
    const auto base = valid_delivery();
    host::ReceivedScreen screen;
    std::string error;
    return host::parse_screen_message(base.data(), base.size(), screen, error);
  }();
  check(base_accepted, "the valid delivery is refused");
  try_payload(std::vector<std::uint8_t>(data, data + size));

  // Edits: (offset, byte) pairs; an offset past the end grows or cuts the
  // payload to that length first.
  std::vector<std::uint8_t> edited = valid_delivery();
  for (std::size_t k = 0; k + 1 < size; k += 2) {
    const std::size_t offset = data[k];
    if (offset >= edited.size()) edited.resize(offset % 160);
    if (offset < edited.size()) edited[offset] = data[k + 1];
  }
  try_payload(edited);
  return 0;
}
