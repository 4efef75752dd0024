// A host for the transport tests, written straight on the socket calls and
// the frame encoders: it listens on its socket in a given directory on a
// thread of its own, records every request it reads, and answers as told.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/handoff/socket_frames.h"

namespace testing_support {

struct RecordedRequest {
  platform::RequestHeader header;
  std::vector<std::uint8_t> payload;
};

class FakeHost {
 public:
  enum class Behaviour {
    kAnswer,      // answers every request
    kSilent,      // reads each request and never answers
    kWrongMagic,  // answers with a frame that is not an answer
    // Has room in its queue for one waiting connection and takes none for
    // kBusyTime, then answers every request.
    kBusyAtFirst,
  };
  static constexpr std::chrono::milliseconds kBusyTime{200};
  // Decides whether a query is claimed; it sees the requests recorded before.
  using ClaimRule =
      std::function<bool(const platform::RequestHeader&, const std::vector<RecordedRequest>&)>;

  // Listens on host-<handle> in `directory`. A claim names `claim_handle`
  // (this host's own handle when 0) and the id 0x1D000000 + handle.
  FakeHost(const std::string& directory, std::uint32_t handle, ClaimRule rule,
           Behaviour behaviour = Behaviour::kAnswer, std::uint32_t claim_handle = 0);
  ~FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  std::uint32_t handle() const { return handle_; }
  std::uint32_t host_id() const { return 0x1D000000 + handle_; }
  std::vector<RecordedRequest> requests() const;
  // The messages of the recorded requests, in order.
  std::vector<std::uint32_t> messages() const;

 private:
  void run();
  void serve(int fd);

  std::uint32_t handle_;
  std::uint32_t claim_handle_;
  ClaimRule rule_;
  Behaviour behaviour_;
  std::string path_;
  int listener_ = -1;
  std::vector<int> held_;  // connections a silent host keeps open
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Claim rules for the common cases.
FakeHost::ClaimRule claim_nothing();
FakeHost::ClaimRule claim_every_offer();
// The thread query, then the offer that names the thread it carried.
FakeHost::ClaimRule claim_thread_query_then_its_offer();
FakeHost::ClaimRule claim_thread_query_only();

}  // namespace testing_support
