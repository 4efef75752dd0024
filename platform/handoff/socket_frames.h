// The wire format between a program and the host programs that take its final
// screen (docs/handoff-protocol.md): fixed little-endian frames on a Unix
// stream socket, one request and one answer per connection. Both sides use
// these encoders, so the byte layout is written down once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/handoff_protocol.h"
#include "platform/little_endian.h"

namespace platform {

// "SCRH" and "SCRA" in the stream: they tell a frame from stray bytes.
inline constexpr std::uint32_t kRequestMagic = 0x48524353;
inline constexpr std::uint32_t kAnswerMagic = 0x41524353;

inline constexpr std::size_t kRequestHeaderSize = 20;
inline constexpr std::size_t kAnswerSize = 16;

// What follows the header: nothing for the queries, the console record and
// its cells for the screen. A host refuses anything larger.
inline constexpr std::uint32_t kMaxPayloadSize = kMaxScreenRecordsSize;

// How long a connected sender has to deliver its whole request.
inline constexpr int kRequestLimitMs = 2000;

struct RequestHeader {
  std::uint32_t message = 0;
  std::uint32_t first = 0;   // the message's first parameter
  std::uint32_t second = 0;  // the message's second parameter
  std::uint32_t payload_size = 0;
};

struct Answer {
  std::uint32_t result = 0;       // kQueryDeny claims a query
  std::uint32_t host_id = 0;      // with a claim: the host's identifier
  std::uint32_t host_handle = 0;  // with a claim: the host that takes the screen
};

void encode_request_header(const RequestHeader& header, std::uint8_t* out);
// False when the bytes do not start with the request magic.
bool decode_request_header(const std::uint8_t* in, RequestHeader& header);
void encode_answer(const Answer& answer, std::uint8_t* out);
// False when the bytes do not start with the answer magic.
bool decode_answer(const std::uint8_t* in, Answer& answer);

}  // namespace platform
