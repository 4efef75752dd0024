// What the final-screen hand-off costs the end of a run, with real runs under
// pseudo-terminals in a rendezvous directory of the benchmark's own:
// - N runs that end in the same instant against one sectorsum-host: how many
//   screens it saved, and how long each run took from its last key to its
//   exit;
// - a run with no host, between sockets that killed hosts left behind: the
//   same time with 0, 1,000 and 10,000 of them.
// Prints figures, asserts nothing.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/handoff/rendezvous.h"
#include "tests/support/bench_figure.h"
#include "tests/support/handoff_screens.h"
#include "tests/support/host_process.h"
#include "tests/support/private_runtime_directory.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/unix_socket.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::PtyOptions;
using testing_support::PtySession;

const std::string kReadLine = std::string(SECTORSUM_TEST_PROGRAMS) + "/tp_read_line";

struct Figures {
  double median_ms = 0;
  double max_ms = 0;
};

Figures figures_of(std::vector<double> ms) {
  if (ms.empty()) return {};
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

// Runs waiting at their prompt; the Enter that ends them goes to all in one
// sweep. Returns each run's time from the sweep to its exit, in ms.
std::vector<double> end_together(int runs) {
  std::vector<std::unique_ptr<PtySession>> sessions;
  for (int k = 0; k < runs; ++k) {
    PtyOptions options;
    options.program = kReadLine;
    sessions.push_back(std::make_unique<PtySession>(options));
  }
  for (auto& s : sessions)
    if (!s->wait_for_prompt("> ", std::chrono::seconds(20))) return {};

  // Each run's exit is seen as it happens, without taking it from the
  // session (WNOWAIT), which reaps it afterwards.
  std::vector<Clock::time_point> ended(sessions.size());
  std::atomic<int> left{runs};
  std::vector<std::thread> watchers;
  for (std::size_t k = 0; k < sessions.size(); ++k) {
    watchers.emplace_back([&, k] {
      siginfo_t info{};
      ::waitid(P_PID, static_cast<id_t>(sessions[k]->pid()), &info, WEXITED | WNOWAIT);
      ended[k] = Clock::now();
      --left;
    });
  }
  const auto sweep = Clock::now();
  for (auto& s : sessions) s->send("\r");
  // Their screens keep moving meanwhile: nothing may wait on a full terminal.
  const auto give_up = sweep + std::chrono::seconds(30);
  while (left > 0 && Clock::now() < give_up)
    for (auto& s : sessions) s->wait_until([&] { return left == 0; }, std::chrono::milliseconds(0));
  for (auto& s : sessions) {
    if (left > 0) s->signal(SIGKILL);
  }
  for (auto& w : watchers) w.join();
  std::vector<double> waited;
  for (std::size_t k = 0; k < sessions.size(); ++k) {
    sessions[k]->wait_exit(std::chrono::seconds(5));
    waited.push_back(std::chrono::duration<double, std::milli>(ended[k] - sweep).count());
  }
  return waited;
}

using testing_support::print_figure;

testing_support::Figure ms(double value) {
  return {value, "ms", 2};
}

void runs_ending_together() {
  std::printf(
      "handoff: runs ending in the same instant against one sectorsum-host\n"
      "  (key to exit: from the last key of a run to its exit)\n");
  for (const int runs : {10, 40, 100}) {
    testing_support::ScratchDirectory out;
    testing_support::HostProcess host(
        SECTORSUM_HOST_EXE,
        {"--out", out.path(), "--count", std::to_string(runs), "--timeout", "60"});
    if (!host.wait_for_line("listening ")) {
      std::printf("  the host did not start\n");
      return;
    }
    const std::vector<double> waited = end_together(runs);
    if (waited.empty()) {
      std::printf("  %3d runs: the runs did not reach their prompt\n", runs);
      continue;
    }
    host.wait_exit(std::chrono::seconds(5));
    const Figures f = figures_of(waited);
    const std::string name = std::to_string(runs) + " runs, ";
    print_figure(name + "screens saved",
                 {static_cast<double>(testing_support::saved_screens(out.path())), "screens"},
                 {static_cast<double>(runs), "runs"}, "that ended");
    print_figure(name + "key to exit, median", ms(f.median_ms), ms(f.max_ms), "the slowest");
  }
}

// Sockets of killed hosts, the `from`th to the `to`th: bound once, nobody
// listening.
void leave_dead_sockets(const char* directory, int from, int to) {
  for (int k = from; k < to; ++k) {
    platform::RendezvousPath path;
    platform::host_socket_path(directory, 0x10000000u + static_cast<std::uint32_t>(k), path);
    testing_support::leave_dead_socket(path.text);
  }
}

void stale_sockets_without_a_host() {
  constexpr int kRounds = 9;
  std::printf("handoff: a run with no host, its last key to its exit (median of %d runs)\n",
              kRounds);
  platform::RendezvousPath directory;
  if (!platform::rendezvous_directory(directory) ||
      !platform::create_rendezvous_directory(directory.text)) {
    std::printf("  no rendezvous directory\n");
    return;
  }
  int left_behind = 0;
  double without_stale_ms = 0;
  for (const int stale : {0, 1000, 10000}) {
    leave_dead_sockets(directory.text, left_behind, stale);
    left_behind = stale;
    std::vector<double> all;
    for (int k = 0; k < kRounds; ++k) {
      const std::vector<double> one = end_together(1);
      all.insert(all.end(), one.begin(), one.end());
    }
    const Figures f = figures_of(all);
    const std::string name = std::to_string(stale) + " stale sockets, median";
    if (stale == 0) {
      without_stale_ms = f.median_ms;
      print_figure(name, ms(f.median_ms), ms(f.max_ms), "the slowest");
    } else {
      print_figure(name, ms(f.median_ms), ms(without_stale_ms), "with none");
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(directory.text, ignored);
}

}  // namespace

int main() {
  testing_support::private_runtime_directory();
  runs_ending_together();
  stale_sockets_without_a_host();
}
