// The offer of the final screen, against fake hosts listening in a private
// rendezvous directory. JEXOUTPUT runs on a thread of its own here, so that
// the thread id it sends differs from the process id.
#include "runtime/screen_handoff.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "host/screen_message.h"
#include "platform/console_api.h"
#include "platform/handoff/socket_frames.h"
#include "platform/linux/handoff/listening_sockets.h"
#include "platform/linux/handoff/rendezvous.h"
#include "platform/process_ids.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_host.h"
#include "tests/support/handoff_claim_cases.h"
#include "tests/support/memory_console.h"
#include "tests/support/offered_screen.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/unix_socket.h"

namespace {

using platform::kMessageOffer;
using platform::kMessageScreen;
using platform::kMessageThreadQuery;
using runtime::CONSOLEINFOREC;
using runtime::STARTCOMMUNICATIONREC;
using testing_support::FakeHost;

// A user id that is not the one the test runs as: nobody's, unless the test
// runs as nobody.
uid_t another_user() {
  return ::geteuid() == 65534 ? 65533 : 65534;
}

using testing_support::address32;

// The three header words of one request, without the payload. The defaulted equality lets a whole
// run be checked as one vector, so order, number and contents of the requests are compared
// together.
struct Sent {
  std::uint32_t message;
  std::uint32_t first;
  std::uint32_t second;
  friend bool operator==(const Sent&, const Sent&) = default;
};

// Lets GoogleTest print the elements of a mismatching vector. The hex flag stays set on the stream
// afterwards.
std::ostream& operator<<(std::ostream& os, const Sent& s) {
  return os << std::hex << "{0x" << s.message << ", 0x" << s.first << ", 0x" << s.second << "}";
}

// Keeps the order of arrival and drops the payloads; the payload of a screen message is checked by
// expect_delivered_screen instead.
std::vector<Sent> sent_to(const FakeHost& host) {
  std::vector<Sent> out;
  for (const auto& r : host.requests())
    out.push_back({r.header.message, r.header.first, r.header.second});
  return out;
}

// Each test creates its hosts as locals and then calls offer_screen, which returns only when the
// whole offer is over. The outcome is read from two sides: from the requests the hosts recorded,
// and from the global records STARTCOMMUNICATIONREC and CONSOLEINFOREC.
class ScreenHandoffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_rendezvous_directory_for_tests(directory_.path().c_str());
    // A capture closes the handle it read from, so it gets a duplicate; descriptor 1 stays open
    // for the test program's own output.
    spare_output_ = ::dup(STDOUT_FILENO);
    platform::set_std_handle(platform::StdHandle::kOutput, spare_output_);
    using namespace testing_support;
    console_ = std::make_unique<MemoryConsole>(kOfferedWidth, kOfferedHeight, kOfferedAttributes,
                                               platform::Coord{kOfferedCursorX, kOfferedCursorY});
    // The one subtracted leaves out the terminating null of the text, which is not to appear as a
    // cell.
    console_->screen().write_characters(kOfferedText, std::size(kOfferedText) - 1,
                                        platform::Coord{0, kOfferedTextRow});
    // The records are global and outlive a test. The tests take a zero JEXHANDLE or LENGTH to mean
    // that nothing was claimed or captured, so values left by an earlier test would mislead them.
    STARTCOMMUNICATIONREC = {};
    CONSOLEINFOREC = {};
  }
  void TearDown() override {
    console_.reset();
    runtime::release_screen_capture();
    platform::set_std_handle(platform::StdHandle::kOutput, STDOUT_FILENO);
    // Whether the descriptor is still open depends on the test: a capture may have closed it,
    // while a run that no host claimed leaves it to be closed here.
    if (::fcntl(spare_output_, F_GETFD) != -1) ::close(spare_output_);
    platform::set_rendezvous_directory_for_tests(nullptr);
  }

  // Runs the offer as the stop sequence does, on another thread; returns the
  // id of that thread.
  std::uint32_t offer_screen() {
    // Written by the other thread and read only after the join, which orders the two accesses. The
    // join also means that the global records are no longer being written when the caller looks at
    // them.
    std::uint32_t tid = 0;
    std::thread stop([&] {
      tid = platform::current_thread_id();
      runtime::JEXOUTPUT();
    });
    stop.join();
    return tid;
  }

  std::uint32_t pid() const { return platform::current_process_id(); }
  std::uint32_t start_record() const { return address32(&STARTCOMMUNICATIONREC); }

  // Looks only at the last request, so the screen must be the last thing the host received. The
  // payload goes through the host's own parser and is compared with the TEKSTAS of the current
  // record, so call this before CONSOLEINFOREC is cleared or filled again. A failing ASSERT here
  // leaves this helper, not the test that called it.
  void expect_delivered_screen(const FakeHost& host) {
    const auto requests = host.requests();
    ASSERT_FALSE(requests.empty());
    const auto& delivery = requests.back();
    ASSERT_EQ(delivery.header.message, kMessageScreen);
    EXPECT_EQ(delivery.header.first, 0u);
    EXPECT_EQ(delivery.header.second, address32(&CONSOLEINFOREC));
    host::ReceivedScreen screen;
    std::string error;
    ASSERT_TRUE(
        host::parse_screen_message(delivery.payload.data(), delivery.payload.size(), screen, error))
        << error;
    testing_support::expect_offered_screen(screen, CONSOLEINFOREC.TEKSTAS);
  }

  // The hosts are locals of the test bodies, so they are gone before TearDown runs and before this
  // directory is destroyed.
  testing_support::ScratchDirectory directory_;
  int spare_output_ = -1;
  std::unique_ptr<testing_support::MemoryConsole> console_;
};

// The claim cases of both platforms (tests/support/handoff_claim_cases.h),
// against one fake host.
class ScreenHandoffClaims : public ScreenHandoffTest,
                            public ::testing::WithParamInterface<testing_support::ClaimCase> {
 protected:
  // The switch has no default, so that a compiler can warn about a claim kind added later. For
  // kNoHost the test creates no host and does not ask for a rule.
  static FakeHost::ClaimRule rule(testing_support::HostClaims claims) {
    using testing_support::HostClaims;
    switch (claims) {
      case HostClaims::kEveryOffer:
        return testing_support::claim_every_offer();
      case HostClaims::kThreadQueryThenItsOffer:
        return testing_support::claim_thread_query_then_its_offer();
      case HostClaims::kThreadQueryOnly:
        return testing_support::claim_thread_query_only();
      case HostClaims::kNothing:
      case HostClaims::kNoHost:
        break;
    }
    return testing_support::claim_nothing();
  }

  // The request headers of `heard`, from the run's thread `tid`.
  std::vector<Sent> requests(const std::vector<testing_support::HeardStep>& heard,
                             std::uint32_t tid) const {
    using testing_support::HandoffStep;
    // The expected headers can be built only after the run, since tid is not known before. For
    // example, the steps kOfferAsProcess, kThreadQuery, kOfferAsThread become an offer with (pid,
    // record), a query with (tid, pid) and an offer with (tid, record): the process id moves from
    // the first word to the second in the query.
    std::vector<Sent> out;
    for (const testing_support::HeardStep& h : heard) {
      switch (h.step) {
        case HandoffStep::kOfferAsProcess:
          out.push_back({kMessageOffer, pid(), start_record()});
          break;
        case HandoffStep::kThreadQuery:
          out.push_back({kMessageThreadQuery, tid, pid()});
          break;
        case HandoffStep::kOfferAsThread:
          out.push_back({kMessageOffer, tid, start_record()});
          break;
        case HandoffStep::kScreen:
          out.push_back({kMessageScreen, 0, address32(&CONSOLEINFOREC)});
          break;
      }
    }
    return out;
  }
};

TEST_P(ScreenHandoffClaims, TheHostHearsTheStepsAndGetsTheScreenOnlyIfItClaimedIt) {
  const testing_support::ClaimCase& c = GetParam();
  std::unique_ptr<FakeHost> host;
  if (c.claims != testing_support::HostClaims::kNoHost)
    host = std::make_unique<FakeHost>(directory_.path(), 0x40, rule(c.claims));
  const std::uint32_t tid = offer_screen();
  // On Linux the main thread's id equals the process id. With equal ids an offer made as the
  // process and one made as the thread would look the same, and the comparison below could not
  // tell them apart.
  ASSERT_NE(tid, pid());
  if (host) {
    EXPECT_EQ(sent_to(*host), requests(c.heard, tid));
  }
  if (c.screen_taken) {
    // Stops a case that expects a delivery but has no host before the pointer is used.
    ASSERT_TRUE(host);
    EXPECT_EQ(STARTCOMMUNICATIONREC.JEXID, host->host_id());
    // The number the host was created with, 0x40, which is also the number its socket path is made
    // from.
    EXPECT_EQ(STARTCOMMUNICATIONREC.JEXHANDLE, 0x40u);
    expect_delivered_screen(*host);
  } else {
    // An unclaimed offer leaves both values as SetUp set them: the run took no screen and recorded
    // no host.
    EXPECT_EQ(CONSOLEINFOREC.LENGTH, 0);
    EXPECT_EQ(STARTCOMMUNICATIONREC.JEXHANDLE, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Claims, ScreenHandoffClaims,
                         ::testing::ValuesIn(testing_support::claim_cases()),
                         testing_support::case_name<testing_support::ClaimCase>);

TEST_F(ScreenHandoffTest, WithoutTheRendezvousDirectoryNothingIsCaptured) {
  platform::set_rendezvous_directory_for_tests((directory_ / "missing").c_str());
  offer_screen();
  EXPECT_EQ(CONSOLEINFOREC.LENGTH, 0);
  EXPECT_EQ(STARTCOMMUNICATIONREC.JEXHANDLE, 0u);
}

// The hosts are asked in the order 0x10, 0x18, 0x20, 0x30. The first declines, the second claims
// but with a wrong magic, so its answer does not count, and the third claims properly. The search
// ends there, which is why 0x30 hears nothing although it would have claimed too.
TEST_F(ScreenHandoffTest, TheFirstClaimingHostInNameOrderTakesTheScreen) {
  FakeHost passing(directory_.path(), 0x10, testing_support::claim_nothing());
  FakeHost garbled(directory_.path(), 0x18, testing_support::claim_every_offer(),
                   FakeHost::Behaviour::kWrongMagic);
  FakeHost claiming(directory_.path(), 0x20, testing_support::claim_every_offer());
  FakeHost later(directory_.path(), 0x30, testing_support::claim_every_offer());
  offer_screen();
  EXPECT_EQ(passing.messages(), std::vector<std::uint32_t>{kMessageOffer});
  EXPECT_EQ(garbled.messages(), std::vector<std::uint32_t>{kMessageOffer});
  EXPECT_EQ(claiming.messages(), (std::vector<std::uint32_t>{kMessageOffer, kMessageScreen}));
  EXPECT_TRUE(later.messages().empty());
}

// Claiming and receiving are separate roles. The claim from 0x10 names 0x77, so the screen goes
// there without an offer first, and the rule of that host, which would decline, is not consulted.
// JEXID still records the host that made the claim.
TEST_F(ScreenHandoffTest, TheScreenGoesToTheHostTheClaimNames) {
  FakeHost claimer(directory_.path(), 0x10, testing_support::claim_every_offer(),
                   FakeHost::Behaviour::kAnswer, 0x77);
  FakeHost named(directory_.path(), 0x77, testing_support::claim_nothing());
  offer_screen();
  EXPECT_EQ(claimer.messages(), std::vector<std::uint32_t>{kMessageOffer});
  EXPECT_EQ(named.messages(), std::vector<std::uint32_t>{kMessageScreen});
  EXPECT_EQ(STARTCOMMUNICATIONREC.JEXID, claimer.host_id());
  expect_delivered_screen(named);
}

// The handle a claim names picks a socket of the directory, nothing else: an
// entry under that name that only links to a socket elsewhere is not one.
TEST_F(ScreenHandoffTest, TheHandleAClaimNamesReachesNoSocketOutsideTheDirectory) {
  testing_support::ScratchDirectory elsewhere;
  // This host would claim an offer, and it records what it receives, so a single message here
  // shows that the link was followed.
  FakeHost outside(elsewhere.path(), 0x77, testing_support::claim_every_offer());
  platform::RendezvousPath outside_path, link_path;
  ASSERT_TRUE(platform::host_socket_path(elsewhere.path().c_str(), 0x77, outside_path));
  ASSERT_TRUE(platform::host_socket_path(directory_.path().c_str(), 0x77, link_path));
  ASSERT_EQ(::symlink(outside_path.text, link_path.text), 0);
  // Asked first and claims, naming 0x77, which in this directory is only the link. The run then
  // has nowhere to deliver, so the claimer hears its offer and no screen message follows.
  FakeHost claimer(directory_.path(), 0x10, testing_support::claim_every_offer(),
                   FakeHost::Behaviour::kAnswer, 0x77);
  offer_screen();
  ::unlink(link_path.text);
  EXPECT_EQ(claimer.messages(), std::vector<std::uint32_t>{kMessageOffer});
  EXPECT_TRUE(outside.messages().empty());
}

// The silent host has the lower number and is therefore asked first. It takes the request but
// gives no answer, so the run has to give up on it and go on to 0x20, which must still get a
// complete screen.
TEST_F(ScreenHandoffTest, AHungHostDelaysTheEndOnlyByTheTimeLimit) {
  FakeHost hung(directory_.path(), 0x10, testing_support::claim_every_offer(),
                FakeHost::Behaviour::kSilent);
  FakeHost claiming(directory_.path(), 0x20, testing_support::claim_every_offer());
  const auto start = std::chrono::steady_clock::now();
  offer_screen();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(elapsed, std::chrono::seconds(5));
  EXPECT_EQ(hung.messages(), std::vector<std::uint32_t>{kMessageOffer});
  expect_delivered_screen(claiming);
}

// Here the silence comes after the delivery, not after an offer: 0x10 is asked first and names
// 0x20, which receives the screen but sends no confirmation. The order in which the two are
// created does not matter, only their numbers.
TEST_F(ScreenHandoffTest, AHostThatNeverConfirmsTheScreenDelaysTheEndOnlyByTheTimeLimit) {
  FakeHost named(directory_.path(), 0x20, testing_support::claim_nothing(),
                 FakeHost::Behaviour::kSilent);
  FakeHost claimer(directory_.path(), 0x10, testing_support::claim_every_offer(),
                   FakeHost::Behaviour::kAnswer, 0x20);
  const auto start = std::chrono::steady_clock::now();
  offer_screen();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  expect_delivered_screen(named);
}

// Runs that end together fill a host's queue of waiting connections; a run
// that finds it full tries again within the host's time limit.
TEST_F(ScreenHandoffTest, AHostWhoseQueueIsFullIsTriedAgain) {
  FakeHost busy(directory_.path(), 0x40, testing_support::claim_every_offer(),
                FakeHost::Behaviour::kBusyAtFirst);
  // Another run's connection, waiting in the queue that has room for one.
  platform::RendezvousPath path;
  ASSERT_TRUE(platform::host_socket_path(directory_.path().c_str(), 0x40, path));
  // Non-blocking, because a blocking connect to a full queue would wait; this one fails at once
  // with EAGAIN.
  const int waiting = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  const sockaddr_un address = platform::socket_address(path);
  ASSERT_EQ(::connect(waiting, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const int more = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  // Proves that the queue is full before the run starts. If this connection got through, the run
  // would not meet the condition the test is about.
  ASSERT_NE(::connect(more, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(errno, EAGAIN) << "the queue is not full";
  ::close(more);
  ::close(waiting);
  // On Linux, closing the client's end does not remove a connection that is still waiting to be
  // accepted, so the queue remains full until the host accepts it. Attempts that fail meanwhile
  // leave no request, hence exactly one offer and one screen below.
  offer_screen();
  EXPECT_EQ(busy.messages(), (std::vector<std::uint32_t>{kMessageOffer, kMessageScreen}));
  expect_delivered_screen(busy);
}

TEST_F(ScreenHandoffTest, ASocketWithoutAListenerIsPassedOver) {
  platform::RendezvousPath path;
  ASSERT_TRUE(platform::host_socket_path(directory_.path().c_str(), 0x08, path));
  // The name exists but nobody listens, so a connection is refused. Its number 0x08 comes before
  // 0x20, so the run meets it before the live host.
  testing_support::leave_dead_socket(path.text);
  FakeHost claiming(directory_.path(), 0x20, testing_support::claim_every_offer());
  offer_screen();
  expect_delivered_screen(claiming);
}

// Hosts that were killed leave their sockets behind. However many there are,
// they keep no live host from being asked: where the kernel lists the
// listening sockets, and where it does not (every socket is tried then).
TEST_F(ScreenHandoffTest, SocketsLeftByManyGoneHostsDoNotHideALiveOne) {
  // Three times kMaxHosts, so that dead sockets counted as hosts would use up the limit before the
  // live ones were reached.
  for (std::uint32_t h = 1; h <= 3 * platform::kMaxHosts; ++h) {
    platform::RendezvousPath path;
    ASSERT_TRUE(platform::host_socket_path(directory_.path().c_str(), h, path));
    testing_support::leave_dead_socket(path.text);
  }
  FakeHost claiming(directory_.path(), 0x1000, testing_support::claim_every_offer());
  FakeHost later(directory_.path(), 0x2000, testing_support::claim_every_offer());
  for (const bool kernel_table : {true, false}) {
    SCOPED_TRACE(kernel_table ? "the kernel's table" : "no table");
    if (!kernel_table) platform::set_socket_table_for_tests((directory_ / "no-proc").c_str());
    // Cleared so that the second round cannot pass on the record left by the first.
    CONSOLEINFOREC = {};
    offer_screen();
    // Put back before the checks, so the replaced path is in force for one offer only, whatever
    // the checks find.
    platform::set_socket_table_for_tests(nullptr);
    expect_delivered_screen(claiming);
  }
  // The host's list grows over both rounds. expect_delivered_screen sees just the last request, so
  // it is this count that proves each round made exactly one offer and one delivery.
  EXPECT_EQ(claiming.messages(), (std::vector<std::uint32_t>{kMessageOffer, kMessageScreen,
                                                             kMessageOffer, kMessageScreen}));
  EXPECT_TRUE(later.messages().empty());
}

TEST_F(ScreenHandoffTest, ADirectoryOthersCouldWriteToIsNotUsed) {
  FakeHost host(directory_.path(), 0x40, testing_support::claim_every_offer());
  // Placed beside the directory, not in it, so it is no entry among the sockets and has to be
  // removed separately at the end.
  const std::string link = directory_.path() + "-link";
  ASSERT_EQ(::symlink(directory_.path().c_str(), link.c_str()), 0);
  struct Case {
    const char* name;
    const char* directory;
    mode_t mode;
    uid_t owner;
  };
  // Each case departs from an acceptable directory in one respect only, so a refusal can have no
  // other cause. Neither 0750 nor 0701 lets anyone else write, yet both must be refused: the rule
  // is stricter than a test for write permission. In the link case the directory behind the link
  // is in order.
  const Case cases[] = {
      {"open to group", directory_.path().c_str(), 0750, ::geteuid()},
      {"open to others", directory_.path().c_str(), 0701, ::geteuid()},
      {"a symbolic link", link.c_str(), 0700, ::geteuid()},
      {"of another user", directory_.path().c_str(), 0700, another_user()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.owner != ::geteuid() && ::geteuid() != 0) continue;  // only root can give it away
    ASSERT_EQ(::chmod(directory_.path().c_str(), c.mode), 0);
    // A group of -1 leaves the group unchanged. Where the owner is the test's own user the call
    // changes nothing and needs no privilege.
    ASSERT_EQ(::chown(directory_.path().c_str(), c.owner, static_cast<gid_t>(-1)), 0);
    platform::set_rendezvous_directory_for_tests(c.directory);
    offer_screen();
    // The list is not cleared between cases, so a request that slipped through in one case fails
    // the later ones as well.
    EXPECT_TRUE(host.messages().empty());
    // Owner and mode are restored within the loop, because the next case and the removal of the
    // directory start from a directory that is the test's own.
    ASSERT_EQ(::chown(directory_.path().c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(directory_.path().c_str(), 0700), 0);
  }
  ::unlink(link.c_str());
  EXPECT_EQ(CONSOLEINFOREC.LENGTH, 0);
}

// A host run by another user (a child that becomes nobody before it listens)
// would claim everything; it must never even see a request.
TEST_F(ScreenHandoffTest, AHostOfAnotherUserIsSkipped) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a host as another user";
  platform::RendezvousPath path;
  // The number 0x08 comes before the 0x20 of the test's own host, so this one would be asked first
  // if it were not skipped.
  ASSERT_TRUE(platform::host_socket_path(directory_.path().c_str(), 0x08, path));
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const sockaddr_un address = platform::socket_address(path);
  // Bound by the test before the fork, so the socket file belongs to the test's user. Only the
  // process that listens is foreign, and a check of the file's owner alone would not notice it.
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  int ready[2];
  int seen[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(seen), 0);
  // Taken before the fork, since in the child getpid would give the child's own id.
  const pid_t test = ::getpid();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const uid_t other = another_user();
    // The group has to change first, as the right to change it goes with the user id. The listen
    // comes last because Linux gives a connecting client the credentials the listener had when it
    // called listen.
    if (::setgid(other) != 0 || ::setuid(other) != 0 || ::listen(listener, 8) != 0) ::_exit(1);
    // Set after the change of user, which clears it: a test that fails
    // before it kills this host must not leave it listening.
    testing_support::end_with_parent(test);
    [[maybe_unused]] auto w = ::write(ready[1], "L", 1);
    for (;;) {
      const int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0) ::_exit(0);
      std::uint8_t header[platform::kRequestHeaderSize];
      if (::recv(fd, header, sizeof header, MSG_WAITALL) == sizeof header) {
        // Reported as soon as a whole header has arrived and before the answer, so the request is
        // noted even if the answer fails.
        w = ::write(seen[1], "R", 1);
        std::uint8_t answer[platform::kAnswerSize];
        platform::encode_answer({platform::kQueryDeny, 1, 0x08}, answer);
        w = ::write(fd, answer, sizeof answer);
      }
      ::close(fd);
    }
  }
  ::close(listener);
  ::close(ready[1]);
  ::close(seen[1]);
  char byte = 0;
  // Waits until the child listens. Had the child failed earlier, its exit would close the last
  // write end, and the read would return 0 and fail here instead of hanging.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);

  // Created after the fork, so the child inherits nothing of it.
  FakeHost own(directory_.path(), 0x20, testing_support::claim_every_offer());
  offer_screen();
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // A result of 0 is the end of the pipe with no byte written. It comes only because each write
  // end is closed by now: the test closed its own, and the child has been killed and waited for.
  // With one still open, the read would block.
  EXPECT_EQ(::read(seen[0], &byte, 1), 0) << "the other user's host got a request";
  ::close(ready[0]);
  ::close(seen[0]);
  EXPECT_EQ(STARTCOMMUNICATIONREC.JEXHANDLE, 0x20u);
  expect_delivered_screen(own);
}

}  // namespace
