// The host's end of the hand-off, the transport with the host program's
// screen taker on it, against the program's side of the hand-off and against
// raw clients that send what no program would.
#include "platform/host_endpoint.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/screen_taker.h"
#include "platform/console_api.h"
#include "platform/handoff/socket_frames.h"
#include "platform/linux/handoff/rendezvous.h"
#include "platform/process_ids.h"
#include "runtime/screen_handoff.h"
#include "tests/support/fake_host.h"
#include "tests/support/memory_console.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/unix_socket.h"

namespace {

using Kind = host::ServedMessage::Kind;

// Accepts whatever it is given, so a refusal seen in a test comes from the endpoint, the policy or
// the taker. A screen and its sender's pid share an index in the two vectors. These have no lock
// of their own: the tests read them only after served_after() has returned.
class RecordingSink : public host::ScreenSink {
 public:
  bool take(const host::ReceivedScreen& screen, std::uint32_t pid, std::string& detail) override {
    screens.push_back(screen);
    pids.push_back(pid);
    detail = "kept";
    return true;
  }
  std::vector<host::ReceivedScreen> screens;
  std::vector<std::uint32_t> pids;
};

// A host serving on its own thread until the test ends (or, with
// `serving` false, from start_serving() on).
class ServingHost {
 public:
  // The empty second argument of policy_ leaves out the pid filter, so the mode alone decides. The
  // socket is opened here rather than on the thread: clients can connect as soon as the
  // constructor returns, even with `serving` false, and a failed open throws before there is a
  // thread to join.
  explicit ServingHost(host::ClaimMode mode, bool serving = true)
      : policy_(mode, {}), taker_(policy_, sink_, [this](const host::ServedMessage& served) {
          std::lock_guard lock(mutex_);
          served_.push_back(served);
        }) {
    std::string error;
    if (!endpoint_.open(0x5150, error)) throw std::runtime_error(error);
    if (serving) start_serving();
  }
  // The loop looks at stop_ between two calls of serve(), so the join waits for the current call
  // to return. It must come before the members go, as the thread uses endpoint_ and taker_. A host
  // that never started serving has no joinable thread.
  ~ServingHost() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void start_serving() {
    // Call this once per host: assigning to a std::thread that is still joinable ends the program.
    thread_ = std::thread([this] {
      while (!stop_) endpoint_.serve(20, taker_);
    });
  }
  std::uint32_t handle() const { return endpoint_.handle(); }
  // Returns a copy made under the lock, so a test can go through it while the serving thread
  // appends.
  std::vector<host::ServedMessage> served() {
    std::lock_guard lock(mutex_);
    return served_;
  }
  // Waits until `n` messages were served (or a few seconds passed).
  std::vector<host::ServedMessage> served_after(std::size_t n) {
    // 400 rounds of 10 ms make about four seconds. Running out of time is no error here: the list
    // comes back as it is, shorter or longer than `n`, so callers assert its size before they
    // index it.
    for (int k = 0; k < 400 && served().size() < n; ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return served();
  }
  RecordingSink& sink() { return sink_; }

 private:
  // Members are built in this order, and taker_ is constructed from policy_ and sink_, so those
  // two stay ahead of it. Its callback uses mutex_ and served_, which come later; that works
  // because serving starts only in the constructor's body.
  platform::HostEndpoint endpoint_;
  host::ClaimPolicy policy_;
  RecordingSink sink_;
  host::ScreenTaker taker_;
  std::mutex mutex_;
  std::vector<host::ServedMessage> served_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Gives each test a rendezvous directory of its own, so that the offering side finds only the
// hosts that test started. The setting outlives the fixture object, hence the reset in TearDown().
class HostEndpointTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::set_rendezvous_directory_for_tests(directory().c_str()); }
  void TearDown() override { platform::set_rendezvous_directory_for_tests(nullptr); }
  // The host creates the directory itself.
  std::string directory() const { return scratch_ / "rendezvous"; }

  // A connection to the host's socket, or -1 (also when its queue is full).
  int connect_to(const ServingHost& host) {
    platform::RendezvousPath path;
    platform::host_socket_path(directory().c_str(), host.handle(), path);
    // Non-blocking for the connect alone: with a full queue it fails at once instead of waiting
    // for the host to accept. The flag is cleared afterwards, so that later reads wait for the
    // answer.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const sockaddr_un address = platform::socket_address(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    ::fcntl(fd, F_SETFL, 0);
    return fd;
  }

  // Sends raw bytes to the host and returns what came back before it closed.
  std::vector<std::uint8_t> send_raw(const ServingHost& host,
                                     const std::vector<std::uint8_t>& bytes) {
    // A failed connection also gives an empty reply, the same as a refusal, so tests that expect
    // no answer check the served messages too.
    const int fd = connect_to(host);
    std::vector<std::uint8_t> reply;
    if (fd >= 0) {
      // The host may close before it has read everything; without MSG_NOSIGNAL the SIGPIPE would
      // end the test program.
      [[maybe_unused]] auto w = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      std::uint8_t buffer[64];
      ssize_t n;
      // Reads until the host closes or an error occurs. This side never shuts down its sending
      // half, so after a cut-off request the call returns only once the host gives up on it. It
      // also keeps successive calls in order.
      while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        reply.insert(reply.end(), buffer, buffer + n);
      ::close(fd);
    }
    return reply;
  }

  testing_support::ScratchDirectory scratch_;
};

// The header's payload length is taken from `payload`, so the two agree: three bytes give a length
// of 3. Tests that need a mismatch patch the returned bytes.
std::vector<std::uint8_t> request(std::uint32_t message, std::uint32_t first, std::uint32_t second,
                                  const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> bytes(platform::kRequestHeaderSize);
  platform::encode_request_header(
      {message, first, second, static_cast<std::uint32_t>(payload.size())}, bytes.data());
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// The program's hand-off at the end of a run whose 6 x 2 screen shows
// " S=12 " on top, through the rendezvous directory of the test.
void offer_small_screen() {
  // The run gets a duplicate as its output handle, so that the test program's own standard output
  // is not the descriptor being handed over.
  const int spare = ::dup(STDOUT_FILENO);
  platform::set_std_handle(platform::StdHandle::kOutput, spare);
  {
    testing_support::MemoryConsole console(6, 2, 0x2F, platform::Coord{3, 1});
    const char16_t text[] = u"S=12";
    // Four characters from column 1 leave columns 0 and 5 blank, which gives the six-character row
    // " S=12 ".
    console.screen().write_characters(text, 4, platform::Coord{1, 0});
    // Cleared so that the id and handle a test reads afterwards come from this run.
    runtime::STARTCOMMUNICATIONREC = {};
    runtime::JEXOUTPUT();
  }
  runtime::release_screen_capture();
  platform::set_std_handle(platform::StdHandle::kOutput, STDOUT_FILENO);
}

std::u16string top_row(const host::ReceivedScreen& s) {
  std::u16string top;
  for (std::uint32_t x = 0; x < s.width; ++x) top += s.at(x, 0).character;
  return top;
}

// One run makes two messages, a claimed query and then the screen. The run happens inside the test
// process, so the peer pid is the test's own, and the id it finds is the one ServingHost passed to
// open().
TEST_F(HostEndpointTest, TakesTheScreenOfTheProgramsOffer) {
  ServingHost host(host::ClaimMode::kFirstOffer);
  offer_small_screen();
  EXPECT_EQ(runtime::STARTCOMMUNICATIONREC.JEXID, 0x5150u);
  EXPECT_EQ(runtime::STARTCOMMUNICATIONREC.JEXHANDLE, host.handle());
  const auto served = host.served_after(2);
  ASSERT_EQ(served.size(), 2u);
  EXPECT_EQ(served[0].kind, Kind::kQuery);
  EXPECT_TRUE(served[0].claimed);
  EXPECT_EQ(served[1].kind, Kind::kScreen);
  EXPECT_EQ(served[1].peer_pid, platform::current_process_id());
  ASSERT_EQ(host.sink().screens.size(), 1u);
  const host::ReceivedScreen& s = host.sink().screens[0];
  EXPECT_EQ(s.width, 6u);
  EXPECT_EQ(s.height, 2u);
  EXPECT_EQ(s.cursor_x, 3u);
  EXPECT_EQ(s.cursor_y, 1u);
  EXPECT_EQ(s.attributes, 0x2F);
  EXPECT_EQ(top_row(s), u" S=12 ");
}

// A peer that sent part of a request and stalls holds up nobody: the run that
// ends meanwhile is served while the stalled one still has time left.
TEST_F(HostEndpointTest, APeerThatStallsHoldsUpNoRun) {
  ServingHost host(host::ClaimMode::kFirstOffer);
  const int stalled = connect_to(host);
  ASSERT_GE(stalled, 0);
  ASSERT_EQ(::send(stalled, "SCRH", 4, MSG_NOSIGNAL), 4);
  offer_small_screen();
  // Waits for the refusal before closing the stalled connection, so it comes from the host's time
  // limit and not from a hang-up. The order query, screen, refusal shows that the run was served
  // first.
  const auto served = host.served_after(3);
  ::close(stalled);
  ASSERT_EQ(served.size(), 3u);
  EXPECT_EQ(served[0].kind, Kind::kQuery);
  EXPECT_EQ(served[1].kind, Kind::kScreen);
  EXPECT_EQ(served[2].kind, Kind::kRefused);
  EXPECT_EQ(served[2].detail, "no complete request in time");
  ASSERT_EQ(host.sink().screens.size(), 1u);
  EXPECT_EQ(top_row(host.sink().screens[0]), u" S=12 ");
}

// Runs that end at the same moment all find room in the host's queue, even
// before it takes the first one, and each gets its answer.
TEST_F(HostEndpointTest, ManyRunsConnectingAtOnceAreAllAnswered) {
  constexpr int kRuns = 300;
  // Not serving yet: all 300 connections have to fit in the listening queue, and connect_to()
  // returns -1 as soon as one does not.
  ServingHost host(host::ClaimMode::kFirstOffer, false);
  std::vector<int> runs;
  for (int k = 0; k < kRuns; ++k) {
    const int fd = connect_to(host);
    ASSERT_GE(fd, 0) << "connection " << k;
    runs.push_back(fd);
    const auto offer = request(platform::kMessageOffer, 1000 + k, 0x400000, {});
    ASSERT_EQ(::send(fd, offer.data(), offer.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(offer.size()));
  }
  host.start_serving();
  int claimed = 0;
  for (const int fd : runs) {
    std::uint8_t reply[platform::kAnswerSize];
    platform::Answer answer;
    // An answer counts only if it arrives whole, decodes, carries kQueryDeny, the result that
    // stands for a claim, and names this host.
    if (::recv(fd, reply, sizeof reply, MSG_WAITALL) == sizeof reply &&
        platform::decode_answer(reply, answer) && answer.result == platform::kQueryDeny &&
        answer.host_handle == host.handle())
      ++claimed;
    ::close(fd);
  }
  EXPECT_EQ(claimed, kRuns);
}

// Sockets that killed hosts left behind are removed by a host at start; a
// live host's socket stays, and that host is not even sent a request.
TEST_F(HostEndpointTest, AHostAtStartRemovesTheSocketsOfDeadHosts) {
  // The dead sockets must be there before the host starts, so the test makes the directory itself
  // here. Handles 0x10 to 0x1F give 16 of them.
  ASSERT_TRUE(platform::create_rendezvous_directory(directory().c_str()));
  std::vector<std::string> dead;
  for (std::uint32_t h = 0x10; h < 0x20; ++h) {
    platform::RendezvousPath path;
    ASSERT_TRUE(platform::host_socket_path(directory().c_str(), h, path));
    testing_support::leave_dead_socket(path.text);
    dead.push_back(path.text);
  }
  testing_support::FakeHost live(directory(), 0x18000, testing_support::claim_every_offer());
  ServingHost host(host::ClaimMode::kFirstOffer);
  for (const std::string& path : dead) EXPECT_NE(::access(path.c_str(), F_OK), 0) << path;
  std::vector<std::uint32_t> handles;
  ASSERT_TRUE(platform::list_host_sockets(directory().c_str(), handles));
  // Sorted because the new host's handle may lie on either side of 0x18000, while the listing is
  // compared in ascending order.
  std::vector<std::uint32_t> expected = {0x18000, host.handle()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(handles, expected);
  EXPECT_TRUE(live.requests().empty());
}

// Each case gets a fresh host, so exactly one served message is expected and no earlier claim can
// influence it.
TEST_F(HostEndpointTest, RefusesMalformedRequestsWithoutAnAnswer) {
  struct Case {
    const char* name;
    host::ClaimMode mode;
    std::vector<std::uint8_t> bytes;
  };
  auto not_a_frame = request(platform::kMessageOffer, 1, 2, {});
  not_a_frame[0] = 'X';
  std::vector<std::uint8_t> bad_record(28 + 4, 0);  // width and height 0
  std::vector<std::uint8_t> oversized = request(platform::kMessageScreen, 0, 0, {});
  // Only the length field in the header changes, to one above the limit. No payload follows, so
  // the host has nothing but the header to judge by.
  platform::store_le32(&oversized[16], platform::kMaxPayloadSize + 1);
  const Case cases[] = {
      {"not a request frame", host::ClaimMode::kFirstOffer, not_a_frame},
      {"a query with a payload", host::ClaimMode::kFirstOffer,
       request(platform::kMessageOffer, 1, 2, {1, 2, 3})},
      {"an unknown message", host::ClaimMode::kFirstOffer, request(0xC335, 1, 2, {})},
      {"a malformed screen", host::ClaimMode::kFirstOffer,
       request(platform::kMessageScreen, 0, 0, bad_record)},
      {"a screen too large", host::ClaimMode::kFirstOffer, oversized},
      {"a screen to a host that claims nothing", host::ClaimMode::kNone,
       request(platform::kMessageScreen, 0, 0, bad_record)},
      {"a cut-off header", host::ClaimMode::kFirstOffer, {'S', 'C', 'R'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServingHost host(c.mode);
    EXPECT_TRUE(send_raw(host, c.bytes).empty());
    const auto served = host.served_after(1);
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0].kind, Kind::kRefused);
    EXPECT_FALSE(served[0].detail.empty());
    EXPECT_TRUE(host.sink().screens.empty());
  }
}

// A well-formed delivery of a 2 x 1 screen.
std::vector<std::uint8_t> screen_delivery() {
  // A 28-byte record and two cells of four bytes, the character first and the attributes two bytes
  // later. The length is twice the number of cells, 2 * 2 = 4, and the zeroed cursor lies inside
  // the screen.
  std::vector<std::uint8_t> payload(28 + 8, 0);
  platform::store_le32(&payload[8], 2);   // width
  platform::store_le32(&payload[12], 1);  // height
  platform::store_le32(&payload[20], 4);  // length
  platform::store_le16(&payload[28], u'O');
  platform::store_le16(&payload[32], u'K');
  return request(platform::kMessageScreen, 0, 0x500000, payload);
}

// The delivery's sender is this test process; it claims through the queries
// of its mode, as a run would.
TEST_F(HostEndpointTest, TakesAScreenOnlyFromARunWhoseOfferItClaimed) {
  // The queries have to name the real pid, since a screen is accepted by the pid of the process at
  // the other end of the socket.
  const std::uint32_t pid = platform::current_process_id();
  struct Case {
    const char* name;
    host::ClaimMode mode;
    std::vector<std::vector<std::uint8_t>> claiming_queries;
  };
  const Case cases[] = {
      {"first offer",
       host::ClaimMode::kFirstOffer,
       {request(platform::kMessageOffer, pid, 0x400000, {})}},
      {"thread",
       host::ClaimMode::kThreadQuery,
       {request(platform::kMessageOffer, pid, 0x400000, {}),
        request(platform::kMessageThreadQuery, pid + 1, pid, {}),
        request(platform::kMessageOffer, pid + 1, 0x400000, {})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServingHost host(c.mode);
    EXPECT_TRUE(send_raw(host, screen_delivery()).empty());
    for (const auto& query : c.claiming_queries) send_raw(host, query);
    const auto kept = send_raw(host, screen_delivery());
    EXPECT_TRUE(send_raw(host, screen_delivery()).empty());  // one claim, one screen

    // The queries plus three deliveries: one before any claim, one kept, one after the claim is
    // used up. With one query n is 4: refusal at 0, claim at 1, screen at 2, refusal at 3. With
    // three queries n is 6 and the claiming offer is at 3.
    const std::size_t n = c.claiming_queries.size() + 3;
    const auto served = host.served_after(n);
    ASSERT_EQ(served.size(), n);
    EXPECT_EQ(served[0].kind, Kind::kRefused);
    EXPECT_EQ(served[0].detail, "a screen not asked for");
    EXPECT_TRUE(served[n - 3].claimed);
    EXPECT_EQ(served[n - 2].kind, Kind::kScreen);
    EXPECT_EQ(served[n - 1].kind, Kind::kRefused);
    ASSERT_EQ(kept.size(), platform::kAnswerSize);
    platform::Answer answer;
    ASSERT_TRUE(platform::decode_answer(kept.data(), answer));
    EXPECT_EQ(answer.result, 1u);
    ASSERT_EQ(host.sink().screens.size(), 1u);
    EXPECT_EQ(host.sink().pids[0], pid);
    EXPECT_EQ(host.sink().screens[0].at(1, 0).character, u'K');
  }
}

// A query passed on still gets a complete answer, unlike a malformed request, which gets none;
// only the result tells it from a claim.
TEST_F(HostEndpointTest, AnswersAQueryItPassesOnWithoutAClaim) {
  ServingHost host(host::ClaimMode::kNone);
  const auto reply = send_raw(host, request(platform::kMessageOffer, 1, 2, {}));
  ASSERT_EQ(reply.size(), platform::kAnswerSize);
  platform::Answer answer;
  ASSERT_TRUE(platform::decode_answer(reply.data(), answer));
  EXPECT_NE(answer.result, platform::kQueryDeny);
}

}  // namespace
