#include <gtest/gtest.h>

#include <vector>

#include "host/claim_policy.h"
#include "platform/handoff/socket_frames.h"

namespace {

using host::ClaimMode;
using platform::kMessageOffer;
using platform::kMessageThreadQuery;

struct Query {
  // In a thread query `first` is the thread id and `second` the process it names; an offer has its
  // own id in `first`. `peer_pid` is the sender, given separately so that a row can make it
  // disagree with the ids in the message.
  std::uint32_t message, first, second, peer_pid;
  bool claimed;
};

// A run with pid 100 and tid 101 makes its three queries; a second run
// (pid 200) follows where it matters.
TEST(HostClaimPolicyTest, ClaimsAsItsModeSays) {
  struct Case {
    const char* name;
    ClaimMode mode;
    std::optional<std::uint32_t> only_pid;
    std::vector<Query> queries;
  };
  // In the "thread" case the offer under 100 comes before any thread query and is passed over. The
  // query for thread 101 is claimed, the offer under 999 does not use that claim up, the offer
  // under 101 does, and its repeat is refused.
  const Case cases[] = {
      {"first offer",
       ClaimMode::kFirstOffer,
       {},
       {{kMessageOffer, 100, 0x400000, 100, true}, {kMessageThreadQuery, 101, 100, 100, false}}},
      {"thread",
       ClaimMode::kThreadQuery,
       {},
       {{kMessageOffer, 100, 0x400000, 100, false},
        {kMessageThreadQuery, 101, 100, 100, true},
        {kMessageOffer, 999, 0x400000, 100, false},  // not the thread it named
        {kMessageOffer, 101, 0x400000, 100, true},
        {kMessageOffer, 101, 0x400000, 100, false}}},  // once only
      {"thread query naming another process",
       ClaimMode::kThreadQuery,
       {},
       {{kMessageThreadQuery, 101, 555, 100, false}, {kMessageOffer, 101, 0x400000, 100, false}}},
      {"thread of another process",
       ClaimMode::kThreadQuery,
       {},
       {{kMessageThreadQuery, 101, 100, 100, true}, {kMessageOffer, 101, 0x400000, 200, false}}},
      {"none",
       ClaimMode::kNone,
       {},
       {{kMessageOffer, 100, 0x400000, 100, false},
        {kMessageThreadQuery, 101, 100, 100, false},
        {kMessageOffer, 101, 0x400000, 100, false}}},
      {"only one process",
       ClaimMode::kFirstOffer,
       200,
       {{kMessageOffer, 100, 0x400000, 100, false}, {kMessageOffer, 200, 0x400000, 200, true}}},
      {"unknown message", ClaimMode::kFirstOffer, {}, {{0xC335, 100, 0, 100, false}}},
  };
  for (const Case& c : cases) {
    host::ClaimPolicy policy(c.mode, c.only_pid);
    for (std::size_t k = 0; k < c.queries.size(); ++k) {
      const Query& q = c.queries[k];
      EXPECT_EQ(policy.claims(q.message, q.first, q.second, q.peer_pid), q.claimed)
          << c.name << ", query " << k;
    }
  }
}

// Each step is a query (answered as the policy decides) or, with message 0, a
// screen from `peer_pid` that is taken or not.
TEST(HostClaimPolicyTest, TakesAScreenOnlyFromAProcessWhoseOfferItClaimed) {
  struct Step {
    std::uint32_t message, first, second, peer_pid;
    bool taken;  // a query: claimed; a screen: accepted
  };
  // The marker must differ from every message value in the rows, or a query would be handed to
  // accepts_screen() instead of claims().
  constexpr std::uint32_t kScreen = 0;
  struct Case {
    const char* name;
    ClaimMode mode;
    std::optional<std::uint32_t> only_pid;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"no offer at all", ClaimMode::kFirstOffer, {}, {{kScreen, 0, 0, 100, false}}},
      {"first offer",
       ClaimMode::kFirstOffer,
       {},
       {{kMessageOffer, 100, 0x400000, 100, true},
        {kScreen, 0, 0, 200, false},  // another process
        {kScreen, 0, 0, 100, true},
        {kScreen, 0, 0, 100, false}}},  // one claim, one screen
      {"thread query claimed, its offer not yet",
       ClaimMode::kThreadQuery,
       {},
       {{kMessageOffer, 100, 0x400000, 100, false},
        {kMessageThreadQuery, 101, 100, 100, true},
        {kScreen, 0, 0, 100, false},
        {kMessageOffer, 101, 0x400000, 100, true},
        {kScreen, 0, 0, 100, true}}},
      {"a later query of the same process drops the claim",
       ClaimMode::kThreadQuery,
       {},
       {{kMessageThreadQuery, 101, 100, 100, true},
        {kMessageOffer, 101, 0x400000, 100, true},
        {kMessageOffer, 100, 0x400000, 100, false},
        {kScreen, 0, 0, 100, false}}},
      {"only one process",
       ClaimMode::kFirstOffer,
       200,
       {{kMessageOffer, 100, 0x400000, 100, false},
        {kScreen, 0, 0, 100, false},
        {kMessageOffer, 200, 0x400000, 200, true},
        {kScreen, 0, 0, 200, true}}},
      {"none",
       ClaimMode::kNone,
       {},
       {{kMessageOffer, 100, 0x400000, 100, false}, {kScreen, 0, 0, 100, false}}},
  };
  for (const Case& c : cases) {
    host::ClaimPolicy policy(c.mode, c.only_pid);
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
      const Step& s = c.steps[k];
      // A step makes exactly one call, since an accepted screen uses up its claim. In "first
      // offer" the refused screen of process 200 leaves the claim of 100 in place, step 2 takes
      // it, and the same screen at step 3 is refused.
      const bool taken = s.message == kScreen
                             ? policy.accepts_screen(s.peer_pid)
                             : policy.claims(s.message, s.first, s.second, s.peer_pid);
      EXPECT_EQ(taken, s.taken) << c.name << ", step " << k;
    }
  }
}

}  // namespace

// A host that cannot keep a screen now claims nothing: the query goes on to
// the next host, no screen is expected from that process, and a thread query
// declined so leaves the second offer to whichever host claims the query.
TEST(HostClaimPolicyTest, AClaimTheHostCannotKeepIsNone) {
  int asked = 0;
  const auto cannot_keep = [&] {
    ++asked;
    return false;
  };
  host::ClaimPolicy first(ClaimMode::kFirstOffer, std::nullopt);
  EXPECT_FALSE(first.claims(kMessageOffer, 100, 0x400000, 100, cannot_keep));
  EXPECT_FALSE(first.accepts_screen(100));
  EXPECT_EQ(asked, 1);
  // Only a query the mode would claim asks whether it can be kept.
  host::ClaimPolicy other_pid(ClaimMode::kFirstOffer, 200u);
  EXPECT_FALSE(other_pid.claims(kMessageOffer, 100, 0x400000, 100, cannot_keep));
  EXPECT_EQ(asked, 1);

  host::ClaimPolicy thread(ClaimMode::kThreadQuery, std::nullopt);
  EXPECT_FALSE(thread.claims(kMessageThreadQuery, 101, 100, 100, cannot_keep));
  EXPECT_FALSE(thread.claims(kMessageOffer, 101, 0x400000, 100, [] { return true; }));
  EXPECT_FALSE(thread.accepts_screen(100));
  // Once it can again, it claims as before.
  EXPECT_TRUE(thread.claims(kMessageThreadQuery, 101, 100, 100, [] { return true; }));
  EXPECT_TRUE(thread.claims(kMessageOffer, 101, 0x400000, 100, [] { return true; }));
  EXPECT_TRUE(thread.accepts_screen(100));
}
