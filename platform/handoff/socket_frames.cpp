/*
 * Lays out the hand-off's two frames as consecutive 32-bit little-endian words with the magic
 * first, field by field, so a struct's own padding and the machine's byte order do not reach the
 * stream. The caller provides kRequestHeaderSize or kAnswerSize bytes; no length is passed in.
 */
#include "platform/handoff/socket_frames.h"

namespace platform {

void encode_request_header(const RequestHeader& header, std::uint8_t* out) {
  store_le32(out, kRequestMagic);
  store_le32(out + 4, header.message);
  store_le32(out + 8, header.first);
  store_le32(out + 12, header.second);
  store_le32(out + 16, header.payload_size);
}

bool decode_request_header(const std::uint8_t* in, RequestHeader& header) {
  // Tested before anything is stored, so a refused frame leaves `header` as it was.
  if (load_le32(in) != kRequestMagic) return false;
  header.message = load_le32(in + 4);
  header.first = load_le32(in + 8);
  header.second = load_le32(in + 12);
  header.payload_size = load_le32(in + 16);
  return true;
}

void encode_answer(const Answer& answer, std::uint8_t* out) {
  store_le32(out, kAnswerMagic);
  store_le32(out + 4, answer.result);
  store_le32(out + 8, answer.host_id);
  store_le32(out + 12, answer.host_handle);
}

bool decode_answer(const std::uint8_t* in, Answer& answer) {
  if (load_le32(in) != kAnswerMagic) return false;
  answer.result = load_le32(in + 4);
  answer.host_id = load_le32(in + 8);
  answer.host_handle = load_le32(in + 12);
  return true;
}

}  // namespace platform
