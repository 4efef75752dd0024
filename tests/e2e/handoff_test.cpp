// The final screen of real runs of sectorsum, where the Linux transport shows:
// sectorsum-host in the rendezvous directory of the test process (a user's
// own host never sees these runs), a quiet host found by its socket, and a
// host that takes connections and never answers. Each test's host claims only
// the offers of the run it started (--pid) all the same. The cases that are
// the same on Windows are in handoff_cases_test.cpp.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/handoff_protocol.h"
#include "platform/handoff_transport.h"
#include "platform/linux/handoff/rendezvous.h"
#include "tests/support/exercise_dialogue.h"
#include "tests/support/handoff_screens.h"
#include "tests/support/host_process.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/unix_socket.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::expect_final_screen_of;
using testing_support::HostProcess;
using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::type_worked_example;

PtyOptions sectorsum() {
  PtyOptions options;
  options.program = SECTORSUM_EXE;
  options.rows = testing_support::kExerciseRows;
  options.cols = testing_support::kExerciseCols;
  return options;
}

std::vector<std::string> host_args(pid_t pid, const std::string& out) {
  return {"--claim", "first", "--pid", std::to_string(pid), "--count", "1", "--timeout",
          "20",      "--out", out};
}

// A quiet host writes nothing at all, and still saves the screen.
TEST(HandoffEndToEndTest, AQuietHostLogsNothing) {
  testing_support::ScratchDirectory out;
  PtySession s(sectorsum());
  std::vector<std::string> args = host_args(s.pid(), out.path());
  args.push_back("--quiet");
  HostProcess host(SECTORSUM_HOST_EXE, args);
  // It says nothing, so its socket tells when it listens.
  platform::RendezvousPath directory;
  platform::RendezvousPath socket;
  ASSERT_TRUE(platform::rendezvous_directory(directory));
  ASSERT_TRUE(
      platform::host_socket_path(directory.text, static_cast<std::uint32_t>(host.pid()), socket));
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (::access(socket.text, F_OK) != 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(::access(socket.text, F_OK), 0) << socket.text;
  ASSERT_NO_FATAL_FAILURE(type_worked_example(s));
  ASSERT_TRUE(s.wait_exit(std::chrono::seconds(10)));
  ASSERT_TRUE(host.wait_exit());
  EXPECT_EQ(host.exit_code(), 0);
  EXPECT_TRUE(host.lines().empty());
  EXPECT_EQ(host.standard_output(), "");
  expect_final_screen_of(out, s, static_cast<std::uint32_t>(s.pid()));
}

// The user's own host, in the runtime directory of the user's session, sees
// nothing of the runs a test starts, and the test's host gets the screen.
TEST(HandoffEndToEndTest, AUsersOwnHostNeitherSeesNorDisturbsTheTests) {
  testing_support::ScratchDirectory session;
  testing_support::ScratchDirectory users_out;
  testing_support::ScratchDirectory out;
  HostProcess users(SECTORSUM_HOST_EXE, {"--out", users_out.path(), "--timeout", "3"},
                    {"XDG_RUNTIME_DIR=" + session.path()});
  ASSERT_TRUE(users.wait_for_line("listening " + session.path() + "/sectorsum/host-"));
  PtySession s(sectorsum());
  HostProcess host(SECTORSUM_HOST_EXE, host_args(s.pid(), out.path()));
  ASSERT_TRUE(host.wait_for_line("listening "));
  ASSERT_NO_FATAL_FAILURE(type_worked_example(s));
  ASSERT_TRUE(s.wait_exit(std::chrono::seconds(10)));
  ASSERT_TRUE(host.wait_exit());
  EXPECT_EQ(host.exit_code(), 0);
  expect_final_screen_of(out, s, static_cast<std::uint32_t>(s.pid()));
  ASSERT_TRUE(users.wait_exit());
  EXPECT_EQ(users.exit_code(), 0);
  ASSERT_EQ(users.lines().size(), 1u);  // only "listening ..."
  EXPECT_FALSE(std::ifstream(users_out / "screen-1.txt").good());
}

// A host started under one spelling of the runtime directory gets the screen
// of a run started under another spelling of the same directory.
TEST(HandoffEndToEndTest, ARunFindsTheHostWhateverSpellingOfTheDirectoryEachHas) {
  testing_support::ScratchDirectory session;
  const std::string link = session.path() + "-link";
  ASSERT_EQ(::symlink(session.path().c_str(), link.c_str()), 0);
  std::string doubled = session.path();
  doubled.insert(doubled.rfind('/'), "/");
  const struct {
    const char* name;
    std::string directory;
  } spellings[] = {
      {"a trailing slash", session.path() + "/"},
      {"a doubled slash", doubled},
      {"a closing /.", session.path() + "/."},
      {"a symbolic link", link},
  };
  for (const auto& spelling : spellings) {
    SCOPED_TRACE(spelling.name);
    testing_support::ScratchDirectory out;
    PtyOptions options = sectorsum();
    options.env = {"XDG_RUNTIME_DIR=" + spelling.directory};
    PtySession s(options);
    HostProcess host(SECTORSUM_HOST_EXE, host_args(s.pid(), out.path()),
                     {"XDG_RUNTIME_DIR=" + session.path()});
    ASSERT_TRUE(host.wait_for_line("listening " + session.path() + "/sectorsum/host-"));
    ASSERT_NO_FATAL_FAILURE(type_worked_example(s));
    ASSERT_TRUE(s.wait_exit(std::chrono::seconds(10)));
    EXPECT_EQ(s.exit_code(), 0);
    ASSERT_TRUE(host.wait_exit());
    EXPECT_EQ(host.exit_code(), 0);
    expect_final_screen_of(out, s, static_cast<std::uint32_t>(s.pid()));
  }
  ::unlink(link.c_str());
}

// A host that accepts connections but never answers: each query waits for it
// only up to the time limit.
TEST(HandoffEndToEndTest, AHungHostDelaysTheEndOnlyByTheTimeLimit) {
  platform::RendezvousPath directory;
  ASSERT_TRUE(platform::rendezvous_directory(directory));
  ASSERT_TRUE(platform::create_rendezvous_directory(directory.text));
  platform::RendezvousPath path;
  ASSERT_TRUE(platform::host_socket_path(directory.text, 0xfff00000u, path));
  const int hung = testing_support::listen_at(path.text, 8);

  PtySession s(sectorsum());
  type_worked_example(s);
  const auto typed = Clock::now();
  const bool ended = s.wait_exit(std::chrono::seconds(10));
  const auto elapsed = Clock::now() - typed;
  ::close(hung);
  ::unlink(path.text);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ASSERT_TRUE(ended);
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_LT(elapsed, std::chrono::seconds(5));
}

// A host that claims thread queries claims only one that names the process
// it comes from: a query naming another process, and the second offer after
// it, go on to the next host. The same queries naming this process are
// claimed.
TEST(HandoffEndToEndTest, AThreadQueryNamingAnotherProcessIsNotClaimed) {
  testing_support::ScratchDirectory out;
  HostProcess host(SECTORSUM_HOST_EXE, {"--claim", "thread", "--out", out.path()});
  ASSERT_TRUE(host.wait_for_line("listening "));
  const auto me = static_cast<std::uint32_t>(::getpid());
  constexpr std::uint32_t kThread = 0x4321;
  std::uint8_t start_record[platform::kStartRecordSize] = {};
  const auto ask = [&](std::uint32_t message, std::uint32_t second) {
    std::uint32_t recipients = platform::kBroadcastApplications;
    return platform::broadcast_query(&recipients, message, kThread, second,
                                     message == platform::kMessageOffer ? start_record : nullptr);
  };
  for (const std::uint32_t other : {me + 1, 1u, 0u}) {
    EXPECT_NE(ask(platform::kMessageThreadQuery, other), 0) << "naming process " << other;
    EXPECT_NE(ask(platform::kMessageOffer, 0x1000), 0) << "after a query naming " << other;
  }
  EXPECT_EQ(ask(platform::kMessageThreadQuery, me), 0);
  EXPECT_EQ(ask(platform::kMessageOffer, 0x1000), 0);
  EXPECT_TRUE(host.wait_for_line("query 0xc336 first=" + std::to_string(kThread) +
                                 " second=0x00000001 from=" + std::to_string(me) + " passed"));
}

// Thousands of connections from one process of the user, each with two bytes
// of a request and then nothing, hold up no run: the host drops that
// process's oldest ones to serve the newest, and the run's screen comes.
TEST(HandoffEndToEndTest, ThousandsOfStalledConnectionsOfOneProcessHoldUpNoRun) {
  constexpr int kStalled = 3000;
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  if (files.rlim_cur < kStalled + 256) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, kStalled + 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
  }
  ASSERT_GE(files.rlim_cur, static_cast<rlim_t>(kStalled + 256)) << "too few descriptors";

  testing_support::ScratchDirectory out;
  PtySession s(sectorsum());
  HostProcess host(SECTORSUM_HOST_EXE, host_args(s.pid(), out.path()));
  ASSERT_TRUE(host.wait_for_line("listening "));
  platform::RendezvousPath directory;
  platform::RendezvousPath socket;
  ASSERT_TRUE(platform::rendezvous_directory(directory));
  ASSERT_TRUE(
      platform::host_socket_path(directory.text, static_cast<std::uint32_t>(host.pid()), socket));
  std::vector<testing_support::StalledConnection> stalled;
  for (int k = 0; k < kStalled; ++k) stalled.emplace_back(socket.text, 2);

  ASSERT_NO_FATAL_FAILURE(type_worked_example(s));
  ASSERT_TRUE(s.wait_exit(std::chrono::seconds(10)));
  EXPECT_EQ(s.exit_code(), 0);
  ASSERT_TRUE(host.wait_exit());
  EXPECT_EQ(host.exit_code(), 0);
  expect_final_screen_of(out, s, static_cast<std::uint32_t>(s.pid()));
  const std::string dropped =
      "refused from=" + std::to_string(::getpid()) + ": too many connections at once";
  EXPECT_TRUE(std::any_of(host.lines().begin(), host.lines().end(),
                          [&](const std::string& line) { return line.starts_with(dropped); }));
}

// A host that cannot write its files (here a file-size limit of a few bytes,
// which holds for it alone: a full disk for this host and nothing else)
// declines the offers, so that a second host gets the screens, and says why;
// once it can write again it takes them again.
TEST(HandoffEndToEndTest, AHostThatCannotSaveDeclinesUntilItCanAgain) {
  testing_support::ScratchDirectory full_out;
  testing_support::ScratchDirectory other_out;
  HostProcess full(SECTORSUM_HOST_EXE, {"--claim", "first", "--out", full_out.path()});
  ASSERT_TRUE(full.wait_for_line("listening "));
  rlimit limit{16, RLIM_INFINITY};
  ASSERT_EQ(::prlimit(full.pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
  // It claims only the thread query, which a run asks only when no host
  // claimed its first offer.
  HostProcess other(SECTORSUM_HOST_EXE, {"--claim", "thread", "--out", other_out.path()});
  ASSERT_TRUE(other.wait_for_line("listening "));

  const auto run = [] {
    auto s = std::make_unique<PtySession>(sectorsum());
    type_worked_example(*s);
    EXPECT_TRUE(s->wait_exit(std::chrono::seconds(10)));
    EXPECT_EQ(s->exit_code(), 0);
    return s;
  };
  const auto declined = run();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  expect_final_screen_of(other_out, *declined, static_cast<std::uint32_t>(declined->pid()));
  EXPECT_FALSE(std::ifstream(full_out / "screen-1.info").good());
  EXPECT_TRUE(full.wait_for_line("sectorsum-host: cannot save into " + full_out.path()));
  // Each offer it passed on says why.
  EXPECT_TRUE(std::any_of(full.lines().begin(), full.lines().end(), [](const std::string& line) {
    return line.find(" passed: cannot save: ") != std::string::npos;
  }));

  limit.rlim_cur = RLIM_INFINITY;
  ASSERT_EQ(::prlimit(full.pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
  const auto taken = run();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  expect_final_screen_of(full_out, *taken, static_cast<std::uint32_t>(taken->pid()));
  EXPECT_TRUE(full.wait_for_line("saving again into " + full_out.path()));
  EXPECT_FALSE(std::ifstream(other_out / "screen-2.info").good());
}

}  // namespace
