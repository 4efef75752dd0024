// The hand-off's transport: broadcast window messages and the delivery to a
// host window, as the final-screen hand-off uses them (the messages' numbers
// and the records' layout are handoff_protocol.h). On Windows they are just that
// (BroadcastSystemMessageA, SendMessageTimeoutA), and a host reads and writes
// the records in the program's memory itself. On Linux the hosts listening in
// the rendezvous directory (rendezvous.h) take the place of the top-level
// application windows, a host's handle names its socket, and each exchange is
// one connection: the request frame with the records as its payload, then the
// host's answer (handoff/socket_frames.h). Every wait but a broadcast's on
// Windows has a time limit, so a hung host cannot hold the caller for long,
// and nothing here throws: this runs at the very end of a run, possibly after
// a fault.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/handoff_protocol.h"

namespace platform {

// Recipient bits of a broadcast (BSM_APPLICATIONS): the application windows,
// for which the hosts stand on Linux.
inline constexpr std::uint32_t kBroadcastApplications = 8;

// On Linux, how long one host has to answer a query; a host whose queue of
// waiting connections is full is tried again within the same time. A
// broadcast on Windows waits for each window as Windows does.
inline constexpr int kQueryAnswerLimitMs = 500;
// How long a host has to confirm a delivery, on both.
inline constexpr int kDeliveryLimitMs = 2000;

// The program's start record as a claiming host fills it: the host's
// identifier, then the handle that is to receive the screen, 32 bits each,
// little-endian.
inline constexpr std::size_t kStartRecordSize = 8;
inline constexpr std::size_t kStartRecordHandleOffset = 4;

// Sends the query to the recipients one at a time and stops at the first that
// claims it, by answering kQueryDeny: then the result is 0, otherwise
// non-zero, also when the broadcast fails. `recipients` selects who hears it
// (kBroadcastApplications) and is left as the broadcast leaves it. On Linux
// the recipients are the host sockets, in the order of their names; peers of
// another user and hosts that do not answer in time are skipped, and the
// result is 1, or -1 when there is no usable directory.
//
// `start_record` (kStartRecordSize bytes, or null for a query that names no
// record) is where a claim lands: when the result is 0 it holds the claiming
// host's identifier and handle. A host cannot write into the program's memory
// here, so its claim carries them and they are stored for it; with window
// messages the host writes them itself before it answers.
long broadcast_query(std::uint32_t* recipients, std::uint32_t message, std::uint32_t first,
                     std::uint32_t second, void* start_record);

// Once the run's result is decided, before its screen is offered, an
// interrupt (Ctrl+C) no longer stops the run: it ends the hand-off's waits at
// once, what is left of the hand-off gives up without waiting, and the run
// ends with its own exit code. hand_off_begins() is called then. On Linux
// the interrupt stays the fault handler's, which calls end_host_waits() for
// it; on Windows, where the console's control handler would end the
// process, one of ours takes it from here on.
void hand_off_begins();
// Every later wait of the hand-off counts as over. Safe in a signal handler.
void end_host_waits();

// A part of a message's payload; the parts travel one after the other.
struct MessagePart {
  const void* data;
  std::size_t size;
};

// Sends the message to the host `handle` names and waits until the host
// confirms it has handled it, at most kDeliveryLimitMs. `parts` are what the
// message's second parameter points to, one after the other: on Linux they
// travel as its payload; a host window reads them out of the program itself.
// The host's result, or 0 when the host cannot be reached, is of another
// user, or does not confirm in time.
std::uint32_t send_host_message(std::uint32_t handle, std::uint32_t message, std::uint32_t first,
                                std::uint32_t second, const MessagePart* parts, int part_count);

}  // namespace platform
