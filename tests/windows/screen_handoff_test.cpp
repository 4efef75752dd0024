// The offer of the final screen by window messages, with the host program's
// own claim policy and screen taker behind the Windows host window, served on
// a thread of this test program: the broadcasts, the claim written into the
// start record and the screen read out of the program meet as they do between
// a run and sectorsum-host.exe. The screen is a console buffer of the test's
// own; the capture closes the handle it read through, so it gets a copy.
#include "runtime/screen_handoff.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "host/claim_policy.h"
#include "host/screen_taker.h"
#include "platform/console_api.h"
#include "platform/handoff_transport.h"
#include "platform/host_endpoint.h"
#include "platform/process_ids.h"
#include "tests/support/case_name.h"
#include "tests/support/handoff_claim_cases.h"
#include "tests/support/offered_screen.h"
#include "tests/windows/test_screen.h"

namespace {

using platform::kMessageOffer;
using platform::kMessageScreen;
using platform::kMessageThreadQuery;
using runtime::CONSOLEINFOREC;
using runtime::STARTCOMMUNICATIONREC;

constexpr std::uint32_t kHostId = 0x5EC7;

using testing_support::address32;

struct Query {
  std::uint32_t message;
  std::uint32_t first;
  std::uint32_t second;
  bool claimed;
  friend bool operator==(const Query&, const Query&) = default;
};

std::ostream& operator<<(std::ostream& os, const Query& q) {
  return os << std::hex << "{0x" << q.message << ", " << std::dec << q.first << ", 0x" << std::hex
            << q.second << (q.claimed ? ", claimed}" : ", passed}");
}

// A host window on a thread of its own, which owns the window and serves it
// until the object goes. It takes only this process's runs: the tests of
// other programs may make offers in the same Wine prefix.
class ServedHost : public host::ScreenSink {
 public:
  // `take_ms`: how long it takes over each screen, before it confirms it.
  explicit ServedHost(host::ClaimMode mode, int take_ms = 0)
      : take_ms_(take_ms),
        policy_(mode, platform::current_process_id()),
        taker_(policy_, *this, [this](const host::ServedMessage& m) { report(m); }) {
    std::promise<std::uint32_t> opened;
    auto handle = opened.get_future();
    thread_ = std::thread([this, &opened] {
      platform::HostEndpoint endpoint;
      std::string error;
      const bool ok = endpoint.open(kHostId, error);
      opened.set_value(ok ? endpoint.handle() : 0);
      while (ok && !stop_) endpoint.serve(20, taker_);
    });
    handle_ = handle.get();
  }
  ~ServedHost() override { stop(); }

  std::uint32_t handle() const { return handle_; }
  // Ends the serving thread; what it saw is complete then.
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool take(const host::ReceivedScreen& screen, std::uint32_t, std::string&) override {
    if (take_ms_ > 0) Sleep(static_cast<DWORD>(take_ms_));
    screens_.push_back(screen);
    return true;
  }

  std::vector<Query> queries;
  std::vector<std::string> refusals;
  const std::vector<host::ReceivedScreen>& screens() const { return screens_; }

 private:
  // Every window of the prefix hears every broadcast, so the queries of other
  // programs' runs come here too; only those of the thread that made this
  // host (the one that runs the offer) are the test's.
  void report(const host::ServedMessage& m) {
    const bool ours = m.query.first == pid_ || m.query.second == pid_ || m.query.first == tid_;
    if (m.kind == host::ServedMessage::Kind::kQuery && ours)
      queries.push_back({m.query.message, m.query.first, m.query.second, m.claimed});
    if (m.kind == host::ServedMessage::Kind::kRefused) refusals.push_back(m.detail);
  }

  int take_ms_;
  std::uint32_t pid_ = platform::current_process_id();
  std::uint32_t tid_ = platform::current_thread_id();
  host::ClaimPolicy policy_;
  host::ScreenTaker taker_;
  std::vector<host::ReceivedScreen> screens_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::uint32_t handle_ = 0;
};

class WindowsScreenHandoff : public ::testing::Test {
 protected:
  WindowsScreenHandoff()
      : screen_(testing_support::kOfferedWidth, testing_support::kOfferedHeight) {}

  void SetUp() override {
    using namespace testing_support;
    static_assert(TestScreen::kStartAttributes == kOfferedAttributes);
    screen_.put(0, kOfferedTextRow,
                std::string(std::begin(kOfferedText), std::end(kOfferedText) - 1));
    SetConsoleCursorPosition(reinterpret_cast<HANDLE>(screen_.handle()),
                             COORD{kOfferedCursorX, kOfferedCursorY});
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(screen_.handle()),
                                GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
    saved_output_ = platform::get_std_handle(platform::StdHandle::kOutput);
    platform::set_std_handle(platform::StdHandle::kOutput,
                             reinterpret_cast<platform::Handle>(copy));
    STARTCOMMUNICATIONREC = {};
    CONSOLEINFOREC = {};
  }
  void TearDown() override {
    platform::set_std_handle(platform::StdHandle::kOutput, saved_output_);
    runtime::release_screen_capture();
  }

  std::uint32_t pid() const { return platform::current_process_id(); }
  std::uint32_t tid() const { return platform::current_thread_id(); }
  std::uint32_t start_record() const { return address32(&STARTCOMMUNICATIONREC); }

  // The screen the host took is the test's buffer, as the capture saw it.
  void expect_taken_screen(const ServedHost& host) {
    ASSERT_EQ(host.screens().size(), 1u);
    testing_support::expect_offered_screen(host.screens()[0], CONSOLEINFOREC.TEKSTAS);
    // The host's identifier and its window for this run's screen, which is
    // not the window that answers the queries.
    EXPECT_EQ(STARTCOMMUNICATIONREC.JEXID, kHostId);
    EXPECT_NE(STARTCOMMUNICATIONREC.JEXHANDLE, 0u);
    EXPECT_NE(STARTCOMMUNICATIONREC.JEXHANDLE, host.handle());
  }

  testing_support::TestScreen screen_;
  platform::Handle saved_output_ = platform::kInvalidHandle;
};

// The claim cases of both platforms (tests/support/handoff_claim_cases.h)
// that Windows has, against one host window.
class WindowsScreenHandoffClaims
    : public WindowsScreenHandoff,
      public ::testing::WithParamInterface<testing_support::ClaimCase> {
 protected:
  static host::ClaimMode mode(testing_support::HostClaims claims) {
    using testing_support::HostClaims;
    switch (claims) {
      case HostClaims::kEveryOffer:
        return host::ClaimMode::kFirstOffer;
      case HostClaims::kThreadQueryThenItsOffer:
        return host::ClaimMode::kThreadQuery;
      case HostClaims::kNothing:
      case HostClaims::kNoHost:
      case HostClaims::kThreadQueryOnly:
        break;
    }
    return host::ClaimMode::kNone;
  }

  // The queries of `heard`; the screen goes to another window.
  std::vector<Query> queries(const std::vector<testing_support::HeardStep>& heard) const {
    using testing_support::HandoffStep;
    std::vector<Query> out;
    for (const testing_support::HeardStep& h : heard) {
      switch (h.step) {
        case HandoffStep::kOfferAsProcess:
          out.push_back({kMessageOffer, pid(), start_record(), h.claimed});
          break;
        case HandoffStep::kThreadQuery:
          out.push_back({kMessageThreadQuery, tid(), pid(), h.claimed});
          break;
        case HandoffStep::kOfferAsThread:
          out.push_back({kMessageOffer, tid(), start_record(), h.claimed});
          break;
        case HandoffStep::kScreen:
          break;
      }
    }
    return out;
  }
};

TEST_P(WindowsScreenHandoffClaims, TheHostHearsTheStepsAndGetsTheScreenOnlyIfItClaimedIt) {
  const testing_support::ClaimCase& c = GetParam();
  ASSERT_NE(tid(), pid());
  if (c.claims == testing_support::HostClaims::kNoHost) {
    runtime::JEXOUTPUT();
  } else {
    ServedHost host(mode(c.claims));
    ASSERT_NE(host.handle(), 0u);
    runtime::JEXOUTPUT();
    host.stop();
    EXPECT_EQ(host.queries, queries(c.heard));
    EXPECT_TRUE(host.refusals.empty());
    if (c.screen_taken) {
      expect_taken_screen(host);
    } else {
      EXPECT_TRUE(host.screens().empty());
    }
  }
  if (!c.screen_taken) {
    EXPECT_EQ(CONSOLEINFOREC.LENGTH, 0);
    EXPECT_EQ(STARTCOMMUNICATIONREC.JEXHANDLE, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Claims, WindowsScreenHandoffClaims,
                         ::testing::ValuesIn(testing_support::claim_cases_on_windows()),
                         testing_support::case_name<testing_support::ClaimCase>);

// A screen comes only to the window a claim named, once: not to the window
// that answers the queries, and not again.
TEST_F(WindowsScreenHandoff, AHostTakesOnlyTheScreensItClaimed) {
  ServedHost host(host::ClaimMode::kFirstOffer);
  runtime::JEXOUTPUT();
  ASSERT_EQ(host.screens().size(), 1u);
  const auto record = static_cast<LPARAM>(address32(&CONSOLEINFOREC));
  DWORD_PTR result = 1;
  SendMessageTimeoutA(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(host.handle())),
                      kMessageScreen, 0, record, SMTO_NORMAL, 2000, &result);
  EXPECT_EQ(result, 0u);
  result = 1;
  SendMessageTimeoutA(
      reinterpret_cast<HWND>(static_cast<std::uintptr_t>(STARTCOMMUNICATIONREC.JEXHANDLE)),
      kMessageScreen, 0, record, SMTO_NORMAL, 2000, &result);
  EXPECT_EQ(result, 0u);
  host.stop();
  EXPECT_EQ(host.screens().size(), 1u);
}

// A host that takes long over a screen holds the end of the run only up to
// the delivery's time limit; it still gets the screen, which was read before
// it began.
TEST_F(WindowsScreenHandoff, AHostThatNeverConfirmsTheScreenDelaysTheEndOnlyByTheTimeLimit) {
  ServedHost host(host::ClaimMode::kFirstOffer, 2 * platform::kDeliveryLimitMs + 1000);
  const ULONGLONG start = GetTickCount64();
  runtime::JEXOUTPUT();
  const ULONGLONG elapsed = GetTickCount64() - start;
  EXPECT_LT(elapsed, static_cast<ULONGLONG>(2 * platform::kDeliveryLimitMs));
  host.stop();
  expect_taken_screen(host);
}

}  // namespace
