// A host listens on its socket in the rendezvous directory and serves every
// connection that comes, many at once, on one thread: the host program's
// claims and screens never race each other.
#include "platform/host_endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "platform/linux/handoff/host_connection.h"
#include "platform/linux/handoff/peer_credentials.h"
#include "platform/linux/handoff/rendezvous.h"

namespace platform {
namespace {

// Room for the connections of many runs that end at the same moment; the
// kernel caps it at net.core.somaxconn.
constexpr int kBacklog = 4096;
// Connections served at once; more wait in the queue.
constexpr std::size_t kMaxConnections = 512;
// Connections of one process served at once. A run has one open at a time;
// a process that opens more and leaves them stalled would otherwise fill the
// table and hold up every other run, so its oldest make room for its newest.
constexpr std::size_t kMaxPerPeer = 16;
// Connections taken from the queue before the others are served again.
constexpr int kAcceptsPerRound = 1024;
// How long the listener rests when the process has no descriptor left.
constexpr int kAcceptPauseMs = 50;

volatile sig_atomic_t g_stop = 0;
// Written by the signal handler, so that a wait in poll() ends at once.
int g_wake[2] = {-1, -1};

void on_stop_signal(int) {
  g_stop = 1;
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &byte, 1);
  errno = saved;
}

std::string system_error(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Sockets of this user's hosts that were killed stay behind, and every
// broadcast tries each one: a host at start removes those that nobody listens
// on. A live host only sees a connection that closes at once; one whose
// queue is full is busy, not gone.
void remove_dead_host_sockets(const char* directory) {
  std::vector<std::uint32_t> handles;
  if (!list_host_sockets(directory, handles)) return;
  for (const std::uint32_t handle : handles) {
    RendezvousPath path;
    if (!host_socket_path(directory, handle, path)) continue;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    const sockaddr_un address = socket_address(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno == ECONNREFUSED)
      ::unlink(path.text);
    ::close(fd);
  }
}

// Binds under a name of its own first and takes the host's name only once it
// listens: a host clearing away dead sockets at that moment must not take it
// for one of them. The rename also replaces a socket that a host with the
// same handle left behind.
int listen_on(const RendezvousPath& path, const RendezvousPath& starting, std::string& error) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = system_error("socket");
    return -1;
  }
  struct stat st;
  if (::lstat(starting.text, &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(starting.text);
  const sockaddr_un address = socket_address(starting);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, kBacklog) != 0 || ::rename(starting.text, path.text) != 0) {
    error = system_error(path.text);
    ::unlink(starting.text);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

struct HostEndpoint::State {
  int listener = -1;
  std::string address;
  HostIdentity me;
  // In the order they came, the oldest first.
  std::vector<std::unique_ptr<HostConnection>> connections;
  Deadline accept_paused{0};
  // The processes told that their connections are being dropped, so that a
  // flood of them makes one log line and not thousands.
  std::set<std::uint32_t> told_of_drops;

  bool listening() const {
    return (connections.size() < kMaxConnections || oldest_awaiting(0) != connections.size()) &&
           accept_paused.remaining_ms() <= 0;
  }
  // The place of the oldest connection still waiting for its request, of
  // `peer` when non-zero; connections.size() when there is none.
  std::size_t oldest_awaiting(std::uint32_t peer) const;
  void make_room_for(std::uint32_t peer, HostEvents& events, bool& handled);
  void accept_waiting(HostEvents& events, bool& handled);
};

HostEndpoint::HostEndpoint() : state_(std::make_unique<State>()) {}

HostEndpoint::~HostEndpoint() {
  state_->connections.clear();
  if (state_->listener >= 0) {
    ::close(state_->listener);
    ::unlink(state_->address.c_str());
  }
}

bool HostEndpoint::open(std::uint32_t host_id, std::string& error) {
  RendezvousPath directory;
  if (!rendezvous_directory(directory)) {
    error = "no rendezvous directory";
    return false;
  }
  if (!create_rendezvous_directory(directory.text)) {
    error =
        std::string(directory.text) + ": not a directory of this user closed to group and others";
    return false;
  }
  // Our process id: unique among the hosts of this machine while we run.
  const auto handle = static_cast<std::uint32_t>(::getpid());
  RendezvousPath path;
  RendezvousPath starting;
  if (!host_socket_path(directory.text, handle, path) ||
      !starting_socket_path(directory.text, handle, starting)) {
    error = std::string(directory.text) + ": path too long for a socket";
    return false;
  }
  remove_dead_host_sockets(directory.text);
  const int fd = listen_on(path, starting, error);
  if (fd < 0) return false;
  state_->listener = fd;
  state_->address = path.text;
  state_->me = HostIdentity{host_id, handle};
  return true;
}

std::uint32_t HostEndpoint::handle() const {
  return state_->me.handle;
}

const std::string& HostEndpoint::address() const {
  return state_->address;
}

std::size_t HostEndpoint::State::oldest_awaiting(std::uint32_t peer) const {
  for (std::size_t k = 0; k < connections.size(); ++k) {
    const HostConnection& c = *connections[k];
    if (c.awaiting_request() && (peer == 0 || c.peer() == peer)) return k;
  }
  return connections.size();
}

// A new connection is served before the stalled ones: past its own limit a
// process loses its oldest connection still waiting for its request, and a
// full table loses the oldest of anybody's. A connection dropped so was
// given its chance; a run's is answered as soon as its request has come.
void HostEndpoint::State::make_room_for(std::uint32_t peer, HostEvents& events, bool& handled) {
  const auto of_peer = static_cast<std::size_t>(
      std::count_if(connections.begin(), connections.end(),
                    [&](const std::unique_ptr<HostConnection>& c) { return c->peer() == peer; }));
  std::size_t drop = connections.size();
  if (of_peer >= kMaxPerPeer) {
    drop = oldest_awaiting(peer);
  } else if (of_peer == 0) {
    told_of_drops.erase(peer);
  }
  if (drop == connections.size() && connections.size() >= kMaxConnections)
    drop = oldest_awaiting(0);
  if (drop == connections.size()) return;
  const std::uint32_t dropped_peer = connections[drop]->peer();
  connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(drop));
  if (told_of_drops.insert(dropped_peer).second) {
    handled = true;
    events.refused(dropped_peer, "too many connections at once: the oldest are dropped");
  }
}

void HostEndpoint::State::accept_waiting(HostEvents& events, bool& handled) {
  // A full table of connections that are all under way leaves the rest in the
  // queue.
  for (int round = 0; round < kAcceptsPerRound && listening(); ++round) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of descriptors, the listener stays readable: rest it a while
      // instead of waking at once for a connection that cannot be taken.
      if (errno == EMFILE || errno == ENFILE) accept_paused = Deadline(kAcceptPauseMs);
      return;
    }
    const std::uint32_t peer = peer_process_id(fd);
    if (!peer_is_own_user(fd)) {
      ::close(fd);
      handled = true;
      events.refused(peer, "a process of another user");
      continue;
    }
    make_room_for(peer, events, handled);
    auto connection = std::make_unique<HostConnection>(fd, peer);
    // What the peer sent already is served at once.
    if (connection->advance(events, me, handled)) connections.push_back(std::move(connection));
  }
}

void HostEndpoint::serve(int wait_ms, HostEvents& events) {
  State& s = *state_;
  const Deadline until(wait_ms);
  bool handled = false;
  std::vector<pollfd> waits;
  while (!handled && !g_stop) {
    waits.clear();
    waits.push_back(pollfd{g_wake[0], POLLIN, 0});
    // A full table leaves the rest in the listener's queue.
    waits.push_back(pollfd{s.listening() ? s.listener : -1, POLLIN, 0});
    int timeout_ms = until.remaining_ms();
    if (const int paused_ms = s.accept_paused.remaining_ms(); paused_ms > 0) {
      timeout_ms = std::min(timeout_ms, paused_ms);
    }
    for (const auto& c : s.connections) {
      waits.push_back(pollfd{c->fd(), c->events(), 0});
      timeout_ms = std::min(timeout_ms, c->deadline().remaining_ms());
    }
    if (::poll(waits.data(), waits.size(), timeout_ms) < 0 && errno != EINTR) return;
    if (g_stop) return;

    // From the back, so that removing one leaves the others' places alone.
    for (std::size_t k = s.connections.size(); k-- > 0;) {
      HostConnection& c = *s.connections[k];
      bool open = true;
      if (waits[2 + k].revents != 0) {
        open = c.advance(events, s.me, handled);
      } else if (c.deadline().remaining_ms() <= 0) {
        handled = true;
        c.expire(events);
        open = false;
      }
      if (!open) s.connections.erase(s.connections.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (waits[1].revents != 0) s.accept_waiting(events, handled);
    if (until.remaining_ms() <= 0) return;
  }
}

void stop_host_on_signals() {
  if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: the wait for a connection must end at the signal.
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // A run that goes away mid-answer must not end the host, and neither must
  // a file-size limit its output runs into: a write beyond it fails as on a
  // full disk, and the host declines screens until it can save again.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

bool stop_requested() {
  return g_stop != 0;
}

}  // namespace platform
