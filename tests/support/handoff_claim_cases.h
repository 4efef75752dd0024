// The claim cases of the screen hand-off, one table for both platforms: what
// a host claims, what it hears from a run that offers its screen, in order,
// and whether it gets the screen. tests/unit/screen_handoff_test.cpp runs them
// against a fake host on its socket, tests/windows/screen_handoff_test.cpp
// against the host's own claim policy behind a window. Header only: the
// Windows tests build without the Linux tests' support library.
#pragma once

#include <ostream>
#include <vector>

namespace testing_support {

// What a host hears. The offers carry the run's process id, then its
// thread's; the thread query the thread and the process; the screen comes
// to the window or socket the claim named.
enum class HandoffStep { kOfferAsProcess, kThreadQuery, kOfferAsThread, kScreen };

struct HeardStep {
  HandoffStep step;
  bool claimed;  // for a query: whether the host claimed it
};

enum class HostClaims {
  kNoHost,                   // no host at all
  kNothing,                  // passes on every query
  kEveryOffer,               // claims every offer
  kThreadQueryThenItsOffer,  // the thread query, then the offer naming its thread
  kThreadQueryOnly,          // the thread query, and no offer
};

struct ClaimCase {
  const char* name;
  HostClaims claims;
  std::vector<HeardStep> heard;
  bool screen_taken;
  const char* not_on_windows = nullptr;  // why, for a case Windows has not
};

inline void PrintTo(const ClaimCase& c, std::ostream* os) {
  *os << c.name;
}

inline const std::vector<ClaimCase>& claim_cases() {
  using enum HandoffStep;
  static const std::vector<ClaimCase> cases = {
      {"the first offer claimed",
       HostClaims::kEveryOffer,
       {{kOfferAsProcess, true}, {kScreen, false}},
       true},
      {"the thread query and the second offer claimed",
       HostClaims::kThreadQueryThenItsOffer,
       {{kOfferAsProcess, false}, {kThreadQuery, true}, {kOfferAsThread, true}, {kScreen, false}},
       true},
      // Nothing is even captured.
      {"nothing claimed",
       HostClaims::kNothing,
       {{kOfferAsProcess, false}, {kThreadQuery, false}},
       false},
      {"only the thread query claimed",
       HostClaims::kThreadQueryOnly,
       {{kOfferAsProcess, false}, {kThreadQuery, true}, {kOfferAsThread, false}},
       false,
       "the host's claim policy, which the Windows tests serve, has no such mode"},
      {"no host", HostClaims::kNoHost, {}, false},
  };
  return cases;
}

// The cases of one platform.
inline std::vector<ClaimCase> claim_cases_on_windows() {
  std::vector<ClaimCase> here;
  for (const ClaimCase& c : claim_cases())
    if (c.not_on_windows == nullptr) here.push_back(c);
  return here;
}

}  // namespace testing_support
