#include "tests/support/fake_host.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/linux/handoff/rendezvous.h"
#include "platform/linux/handoff/timed_socket_io.h"
#include "tests/support/unix_socket.h"

namespace testing_support {

FakeHost::FakeHost(const std::string& directory, std::uint32_t handle, ClaimRule rule,
                   Behaviour behaviour, std::uint32_t claim_handle)
    : handle_(handle),
      claim_handle_(claim_handle ? claim_handle : handle),
      rule_(std::move(rule)),
      behaviour_(behaviour) {
  platform::RendezvousPath path;
  if (!platform::host_socket_path(directory.c_str(), handle, path))
    throw std::runtime_error("socket path too long");
  path_ = path.text;
  // A queue with room for one waiting connection fills up at once.
  listener_ = listen_at(path_, behaviour == Behaviour::kBusyAtFirst ? 0 : 8);
  // Started last, because run() uses the listener and the other members at once.
  thread_ = std::thread([this] { run(); });
}

FakeHost::~FakeHost() {
  stop_ = true;
  // The thread uses held_ and the listener without a lock, so they are closed only after it has
  // ended.
  thread_.join();
  for (int fd : held_) ::close(fd);
  ::close(listener_);
  ::unlink(path_.c_str());
}

std::vector<RecordedRequest> FakeHost::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::uint32_t> FakeHost::messages() const {
  std::vector<std::uint32_t> out;
  for (const RecordedRequest& r : requests()) out.push_back(r.header.message);
  return out;
}

void FakeHost::run() {
  if (behaviour_ == Behaviour::kBusyAtFirst) std::this_thread::sleep_for(kBusyTime);
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    // The short timeout brings the loop back to look at stop_ even when nobody connects.
    if (::poll(&p, 1, 20) <= 0) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) continue;
    serve(fd);
  }
}

void FakeHost::serve(int fd) {
  const platform::Deadline deadline(3000);
  std::uint8_t header_bytes[platform::kRequestHeaderSize];
  RecordedRequest request;
  if (!platform::receive_all(fd, header_bytes, sizeof header_bytes, deadline) ||
      !platform::decode_request_header(header_bytes, request.header) ||
      request.header.payload_size > platform::kMaxPayloadSize) {
    ::close(fd);
    return;
  }
  request.payload.resize(request.header.payload_size);
  if (!platform::receive_all(fd, request.payload.data(), request.payload.size(), deadline)) {
    ::close(fd);
    return;
  }
  bool claimed;
  {
    std::lock_guard lock(mutex_);
    claimed =
        request.header.message != platform::kMessageScreen && rule_(request.header, requests_);
    requests_.push_back(request);
  }
  if (behaviour_ == Behaviour::kSilent) {
    held_.push_back(fd);
    return;
  }
  platform::Answer answer;
  if (claimed) answer = {platform::kQueryDeny, host_id(), claim_handle_};
  if (request.header.message == platform::kMessageScreen) answer.result = 1;
  std::uint8_t bytes[platform::kAnswerSize];
  platform::encode_answer(answer, bytes);
  if (behaviour_ == Behaviour::kWrongMagic) bytes[0] ^= 0xFF;
  platform::send_all(fd, bytes, sizeof bytes, deadline);
  ::close(fd);
}

FakeHost::ClaimRule claim_nothing() {
  return [](const platform::RequestHeader&, const std::vector<RecordedRequest>&) { return false; };
}

FakeHost::ClaimRule claim_every_offer() {
  return [](const platform::RequestHeader& h, const std::vector<RecordedRequest>&) {
    return h.message == platform::kMessageOffer;
  };
}

namespace {

bool claimed_thread_query_for(std::uint32_t tid, const std::vector<RecordedRequest>& before) {
  for (const RecordedRequest& r : before)
    if (r.header.message == platform::kMessageThreadQuery && r.header.first == tid) return true;
  return false;
}

}  // namespace

FakeHost::ClaimRule claim_thread_query_then_its_offer() {
  return [](const platform::RequestHeader& h, const std::vector<RecordedRequest>& before) {
    // Each thread query is claimed, so finding one in the record is enough: after a query with
    // `first` 7, an offer with 7 is claimed and one with 9 is not.
    if (h.message == platform::kMessageThreadQuery) return true;
    return h.message == platform::kMessageOffer && claimed_thread_query_for(h.first, before);
  };
}

FakeHost::ClaimRule claim_thread_query_only() {
  return [](const platform::RequestHeader& h, const std::vector<RecordedRequest>&) {
    return h.message == platform::kMessageThreadQuery;
  };
}

}  // namespace testing_support
