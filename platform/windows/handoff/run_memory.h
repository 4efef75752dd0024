// A host window's access to the records of a run that offers its screen:
// they lie in that run's memory, at the addresses its messages carry. The
// process comes from the messages too, so every step checks what it finds
// there before it writes or sizes anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The process a live thread belongs to, or 0 when `tid` names no thread
// (process and thread ids are drawn from one set, so a process id names
// none).
std::uint32_t process_of_thread(std::uint32_t tid);

// Writes the host's identifier and handle into the start record at `address`
// in process `pid`. Only a record still zero is written: the run never writes
// it, and a record already claimed is another host's. False, with the reason
// in `error`, when it cannot be.
bool write_start_record(std::uint32_t pid, std::uint32_t address, std::uint32_t host_id,
                        std::uint32_t handle, std::string& error);

// The console record at `address` in process `pid` and the cells it names,
// one after the other, as a delivery brings them on Linux. False, with the
// reason in `error`, when they cannot be read or announce more than a
// delivery may hold.
bool read_screen_records(std::uint32_t pid, std::uint32_t address,
                         std::vector<std::uint8_t>& records, std::string& error);

}  // namespace platform
