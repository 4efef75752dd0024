// The room a host holds for the screens it claims: one allocated file in its
// directory per screen it may still receive, each as large as the largest
// screen a run may send, so that every claimed screen can be kept as it came
// however full the disk has become meanwhile.
//
// A claim promises a room. A run sends its screen at once after the claim,
// so a promise that no screen has used within kPromiseLifetime is taken for
// one that never will be (a run ended meanwhile, or the claim of a thread
// query, which the second offer's claim follows).
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace host {

class ScreenRooms {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kPromiseLifetime{10};
  // At most this many screens awaited at once (and rooms held).
  static constexpr std::size_t kMaxRooms = 16;

  // Rooms named `<directory>/.room-<host_pid>-<k>`.
  ScreenRooms(std::string directory, unsigned host_pid);
  ~ScreenRooms();  // the rooms are given back
  ScreenRooms(const ScreenRooms&) = delete;
  ScreenRooms& operator=(const ScreenRooms&) = delete;

  // Holds a room for every screen promised and one more, for the next
  // claim, so that a claim seldom has to wait for its room to be allocated;
  // false, with the reason in `error`, when it cannot.
  bool top_up(std::string& error);
  // For a claim: true, a room promised to it, when one is held for it beside
  // the rooms of the screens promised before (taken now if need be).
  bool promise(std::string& error);
  // For a screen that came: the path of a room to write it over, and the
  // promise it keeps gone; "" when none is held.
  std::string use_room();

 private:
  void forget_old_promises();

  std::string directory_;
  unsigned host_pid_;
  std::vector<std::string> held_;
  std::deque<Clock::time_point> promised_;
  unsigned next_ = 0;
};

}  // namespace host
