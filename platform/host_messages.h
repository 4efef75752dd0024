// Our stand-in for broadcast window messages: the hosts listening in the
// rendezvous directory (rendezvous.h) take the place of the top-level
// application windows, and a host's handle names its socket. Each exchange is
// one connection: the request frame, then the host's answer (host_protocol.h).
// Every wait has a time limit, so a hung host cannot hold the caller for long,
// and nothing here throws: this runs at the very end of a run, possibly after
// a fault.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/handoff_messages.h"

namespace platform {

// Recipient bits of a broadcast: the hosts stand for the applications.
inline constexpr std::uint32_t kBroadcastApplications = 8;

// How long one host has to answer a query, and to confirm a delivery. A host
// whose queue of waiting connections is full is tried again within the same
// time.
inline constexpr int kQueryAnswerLimitMs = 500;
inline constexpr int kDeliveryLimitMs = 2000;

// What a claiming host names: the values it would have written into the
// program's start record.
struct HostClaim {
  std::uint32_t jex_id = 0;
  std::uint32_t jex_handle = 0;
};

// Sends the query to each host socket in turn, in the order of their names,
// skipping peers of another user and hosts that do not answer in time, and
// stops at the first host that claims it: then the result is 0 and `claim`
// (when not null) holds what the host named. Otherwise 1, or -1 when there is
// no usable directory. `recipients` selects who hears it
// (kBroadcastApplications) and is left as it is.
long broadcast_query(std::uint32_t* recipients, std::uint32_t message, std::uint32_t first,
                     std::uint32_t second, HostClaim* claim);

// A part of a message's payload; the parts travel one after the other.
struct MessagePart {
  const void* data;
  std::size_t size;
};

// Sends the message with its payload to the host `handle` names and waits
// until the host confirms it has handled it. The host's result, or 0 when the
// host cannot be reached, is of another user, or does not confirm in time.
std::uint32_t send_host_message(std::uint32_t handle, std::uint32_t message, std::uint32_t first,
                                std::uint32_t second, const MessagePart* parts, int part_count);

}  // namespace platform
