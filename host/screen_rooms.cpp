/*
 * Keeps preallocated files in step with outstanding claims. A claim calls promise(), which first
 * tops the held files up to one more than the live promises; an arriving screen then takes a file
 * and the oldest promise through use_room(). Promises are queued in order of time, so expiry looks
 * at the front alone.
 */
#include "host/screen_rooms.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "host/screen_files.h"
#include "platform/reserved_room.h"

namespace host {

ScreenRooms::ScreenRooms(std::string directory, unsigned host_pid)
    : directory_(std::move(directory)), host_pid_(host_pid) {}

ScreenRooms::~ScreenRooms() {
  for (const std::string& room : held_) std::remove(room.c_str());
}

void ScreenRooms::forget_old_promises() {
  const auto now = Clock::now();
  while (!promised_.empty() && now - promised_.front() > kPromiseLifetime) promised_.pop_front();
}

bool ScreenRooms::top_up(std::string& error) {
  forget_old_promises();
  if (!platform::may_write_file_of(kScreenRoomBytes, error)) return false;
  // With 3 live promises 4 rooms are wanted; with 16 the call fails before it allocates anything.
  const std::size_t wanted = promised_.size() + 1;
  if (wanted > kMaxRooms) {
    error = "as many screens awaited as it keeps room for (" + std::to_string(kMaxRooms) + ")";
    return false;
  }
  while (held_.size() < wanted) {
    const std::string room =
        directory_ + "/.room-" + std::to_string(host_pid_) + "-" + std::to_string(++next_);
    // Under its name only once it is whole, as the screens' files.
    const std::string partial = room + ".part";
    if (!platform::allocate_file(partial, kScreenRoomBytes, error)) return false;
    std::error_code failure;
    std::filesystem::rename(partial, room, failure);
    if (failure) {
      // The message is taken first, since remove() overwrites `failure`.
      error = room + ": " + failure.message();
      std::filesystem::remove(partial, failure);
      return false;
    }
    held_.push_back(room);
  }
  return true;
}

bool ScreenRooms::promise(std::string& error) {
  if (!top_up(error)) return false;
  // Recorded only once its room is held, so a refused claim leaves no promise behind.
  promised_.push_back(Clock::now());
  return true;
}

std::string ScreenRooms::use_room() {
  if (!promised_.empty()) promised_.pop_front();
  if (held_.empty()) return "";
  // Once out of held_, the file is the caller's: the destructor no longer removes it.
  std::string room = std::move(held_.back());
  held_.pop_back();
  return room;
}

}  // namespace host
