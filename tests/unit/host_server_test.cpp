// The host's listening end, against the program's side of the hand-off and
// against raw clients that send what no program would.
#include "host/host_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/console_api.h"
#include "platform/linux/handoff/host_protocol.h"
#include "platform/linux/handoff/rendezvous.h"
#include "platform/process_ids.h"
#include "runtime/screen_handoff.h"
#include "tests/support/memory_console.h"
#include "tests/support/scratch_directory.h"

namespace {

using Kind = host::ServedConnection::Kind;

// Keeps each screen and its sender's pid at the same index of two vectors. It runs on the serving
// thread and takes no lock. Tests read it after served_after() has shown them the connection:
// take() runs inside serve_one(), before that connection is pushed under the mutex, so the mutex
// orders the two threads.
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

// A host serving on its own thread until the test ends.
class ServingHost {
 public:
  ServingHost(const std::string& directory, host::ClaimMode mode) : policy_(mode, {}) {
    std::string error;
    // Listening starts before the thread does, so a client can connect as soon as the constructor
    // returns. If it fails, the exception leaves no thread behind that would need joining.
    if (!server_.listen(directory, 0x5150, 0x77, error)) throw std::runtime_error(error);
    thread_ = std::thread([this] {
      while (!stop_) {
        host::ServedConnection served;
        // A false result means that no connection was served; nothing is recorded and the loop
        // looks at stop_ again. Without such returns the join in the destructor would wait for
        // another client.
        if (server_.serve_one(20, policy_, sink_, served)) {
          std::lock_guard lock(mutex_);
          served_.push_back(served);
        }
      }
    });
  }
  ~ServingHost() {
    // The flag must be set before the join, and the join must finish before the members go,
    // because the thread uses the server, policy, sink and mutex.
    stop_ = true;
    thread_.join();
  }
  std::vector<host::ServedConnection> served() {
    std::lock_guard lock(mutex_);
    return served_;
  }
  // Waits until `n` connections were served (or a second passed).
  std::vector<host::ServedConnection> served_after(std::size_t n) {
    // At most 100 waits of 10 ms. On running out of time it returns what there is, so callers
    // assert the size before they index the result.
    for (int k = 0; k < 100 && served().size() < n; ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return served();
  }
  RecordingSink& sink() { return sink_; }

 private:
  host::HostServer server_;
  host::ClaimPolicy policy_;
  RecordingSink sink_;
  std::mutex mutex_;
  std::vector<host::ServedConnection> served_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class HostServerTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::set_rendezvous_directory_for_tests(directory().c_str()); }
  void TearDown() override { platform::set_rendezvous_directory_for_tests(nullptr); }
  // The host creates the directory itself.
  std::string directory() const { return scratch_ / "rendezvous"; }

  // Sends raw bytes to the host and returns what came back before it closed.
  std::vector<std::uint8_t> send_raw(const std::vector<std::uint8_t>& bytes) {
    // The number 0x77 has to match the one ServingHost passes to listen(), since the socket path
    // is made from the directory and this number.
    platform::RendezvousPath path;
    platform::host_socket_path(directory().c_str(), 0x77, path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.text, sizeof address.sun_path);
    std::vector<std::uint8_t> reply;
    // A failed connect gives an empty reply, just as a refusal does. The tests tell them apart by
    // the connections the host has recorded.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      // The host may close before it has read everything; MSG_NOSIGNAL turns that into a failed
      // send instead of a SIGPIPE that would end the test process.
      [[maybe_unused]] auto w = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      std::uint8_t buffer[64];
      ssize_t n;
      // The sending side stays open while this waits, so the host sees no end of input. For a
      // cut-off header it has to give up by itself, or this loop would not end.
      while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        reply.insert(reply.end(), buffer, buffer + n);
    }
    ::close(fd);
    return reply;
  }

  testing_support::ScratchDirectory scratch_;
};

std::vector<std::uint8_t> request(std::uint32_t message, std::uint32_t first, std::uint32_t second,
                                  const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> bytes(platform::kRequestHeaderSize);
  // The size field is taken from the payload, so the frame is consistent; tests that need a broken
  // one change its bytes afterwards.
  platform::encode_request_header(
      {message, first, second, static_cast<std::uint32_t>(payload.size())}, bytes.data());
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// Runs the program's side in this process. One JEXOUTPUT call makes two connections, first the
// query that the host claims and then the screen itself.
TEST_F(HostServerTest, TakesTheScreenOfTheProgramsOffer) {
  ServingHost host(directory(), host::ClaimMode::kFirstOffer);
  const int spare = ::dup(STDOUT_FILENO);
  platform::set_std_handle(platform::StdHandle::kOutput, spare);
  {
    testing_support::MemoryConsole console(6, 2, 0x2F, platform::Coord{3, 1});
    const char16_t text[] = u"S=12";
    // Four characters from column 1 of a six-column row leave columns 0 and 5 blank, hence the "
    // S=12 " expected below.
    console.screen().write_characters(text, 4, platform::Coord{1, 0});
    // Cleared first, so that the identifiers checked below must have been filled in by this
    // hand-off.
    runtime::STARTCOMMUNICATIONREC = {};
    runtime::JEXOUTPUT();
  }
  runtime::release_screen_capture();
  platform::set_std_handle(platform::StdHandle::kOutput, STDOUT_FILENO);

  EXPECT_EQ(runtime::STARTCOMMUNICATIONREC.JEXID, 0x5150u);
  EXPECT_EQ(runtime::STARTCOMMUNICATIONREC.JEXHANDLE, 0x77u);
  // The serving thread records a connection only after serve_one() has returned, which can be
  // later than the end of JEXOUTPUT, so the test has to wait.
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
  std::u16string top;
  for (std::uint32_t x = 0; x < 6; ++x) top += s.at(x, 0).character;
  EXPECT_EQ(top, u" S=12 ");
}

TEST_F(HostServerTest, RefusesMalformedRequestsWithoutAnAnswer) {
  struct Case {
    const char* name;
    host::ClaimMode mode;
    std::vector<std::uint8_t> bytes;
  };
  auto not_a_frame = request(platform::kMessageOffer, 1, 2, {});
  not_a_frame[0] = 'X';
  std::vector<std::uint8_t> bad_record(28 + 4, 0);  // width and height 0
  std::vector<std::uint8_t> oversized = request(platform::kMessageScreen, 0, 0, {});
  // Only the header claims the excessive size and no payload follows, so the host must refuse on
  // the size field alone.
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
    // A new host for each case makes served[0] belong to that case; its destructor stops the
    // thread before the next one listens on the same path.
    ServingHost host(directory(), c.mode);
    EXPECT_TRUE(send_raw(c.bytes).empty());
    const auto served = host.served_after(1);
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0].kind, Kind::kRefused);
    EXPECT_FALSE(served[0].detail.empty());
    EXPECT_TRUE(host.sink().screens.empty());
  }
}

// A well-formed delivery of a 2 x 1 screen.
std::vector<std::uint8_t> screen_delivery() {
  // A 28-byte record, then two cells of 4 bytes with the character in the first two. The length
  // field counts 2 bytes a cell: 2 x 1 x 2 = 4, not the 8 bytes the cells take here.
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
TEST_F(HostServerTest, TakesAScreenOnlyFromARunWhoseOfferItClaimed) {
  const std::uint32_t pid = platform::current_process_id();
  struct Case {
    const char* name;
    host::ClaimMode mode;
    std::vector<std::vector<std::uint8_t>> claiming_queries;
  };
  // In the thread case the claimed offer carries pid + 1. The thread query before it pairs that
  // number with pid, the process the screen then comes from.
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
    ServingHost host(directory(), c.mode);
    EXPECT_TRUE(send_raw(screen_delivery()).empty());
    for (const auto& query : c.claiming_queries) send_raw(query);
    const auto kept = send_raw(screen_delivery());
    EXPECT_TRUE(send_raw(screen_delivery()).empty());  // one claim, one screen

    // The three extra connections are the early delivery, the kept one and the repeated one. For
    // the first offer n is 4: refused, claimed, screen, refused. For the thread mode n is 6 and
    // the claim is served[3].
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

TEST_F(HostServerTest, AnswersAQueryItPassesOnWithoutAClaim) {
  ServingHost host(directory(), host::ClaimMode::kNone);
  const auto reply = send_raw(request(platform::kMessageOffer, 1, 2, {}));
  ASSERT_EQ(reply.size(), platform::kAnswerSize);
  platform::Answer answer;
  ASSERT_TRUE(platform::decode_answer(reply.data(), answer));
  // Only a denial is ruled out; the exact value is left open. Unlike a malformed request, a valid
  // query gets a full answer even from a host that claims nothing.
  EXPECT_NE(answer.result, platform::kQueryDeny);
}

}  // namespace
