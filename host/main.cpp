// sectorsum-host: listens in the user's rendezvous directory, claims the
// final screens that runs offer, and saves each one it receives. One line per
// connection goes to standard output, so that a script can follow along.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/claim_policy.h"
#include "host/host_options.h"
#include "host/host_server.h"
#include "host/screen_files.h"
#include "platform/linux/handoff/rendezvous.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void on_signal(int) {
  g_stop = 1;
}

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: the wait for a connection must end at the signal.
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

class FileSink : public host::ScreenSink {
 public:
  explicit FileSink(const host::HostOptions& options) : options_(options) {}
  bool take(const host::ReceivedScreen& screen, std::uint32_t pid, std::string& detail) override {
    const std::string base =
        host::save_screen(options_.out_directory, options_.prefix, taken_ + 1, screen, pid, detail);
    if (base.empty()) return false;
    ++taken_;
    detail = base;
    return true;
  }
  int taken() const { return taken_; }

 private:
  const host::HostOptions& options_;
  int taken_ = 0;
};

void log_connection(const host::ServedConnection& served, int taken) {
  using Kind = host::ServedConnection::Kind;
  const auto& r = served.request;
  switch (served.kind) {
    case Kind::kQuery:
      std::printf("query 0x%x first=%u second=0x%08x from=%u %s\n", r.message, r.first, r.second,
                  served.peer_pid, served.claimed ? "claimed" : "passed");
      break;
    case Kind::kScreen:
      if (served.claimed) {
        std::printf("screen %d from=%u saved %s\n", taken, served.peer_pid, served.detail.c_str());
      } else {
        std::printf("screen from=%u not kept: %s\n", served.peer_pid, served.detail.c_str());
      }
      break;
    case Kind::kRefused:
      std::printf("refused from=%u: %s\n", served.peer_pid, served.detail.c_str());
      break;
  }
  std::fflush(stdout);
}

bool make_out_directory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  host::HostOptions options;
  std::string error;
  switch (host::parse_host_options(argc, argv, options, error)) {
    case host::ParseResult::kHelp:
      std::fputs(host::kHostUsage, stdout);
      return 0;
    case host::ParseResult::kError:
      std::fprintf(stderr, "sectorsum-host: %s\n%s", error.c_str(), host::kHostUsage);
      return 1;
    case host::ParseResult::kRun:
      break;
  }
  if (!make_out_directory(options.out_directory)) {
    std::fprintf(stderr, "sectorsum-host: %s: %s\n", options.out_directory.c_str(),
                 std::strerror(errno));
    return 1;
  }
  install_signal_handlers();

  platform::RendezvousPath directory;
  if (!platform::rendezvous_directory(directory)) {
    std::fprintf(stderr, "sectorsum-host: no rendezvous directory\n");
    return 1;
  }
  const auto pid = static_cast<std::uint32_t>(::getpid());
  host::HostServer server;
  if (!server.listen(directory.text, pid, pid, error)) {
    std::fprintf(stderr, "sectorsum-host: %s\n", error.c_str());
    return 1;
  }
  std::printf("listening %s\n", server.socket_path().c_str());
  std::fflush(stdout);

  host::ClaimPolicy policy(options.mode, options.only_pid);
  FileSink sink(options);
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(options.timeout_s));
  bool timed_out = false;
  while (!g_stop && (options.count == 0 || sink.taken() < options.count)) {
    int wait_ms = 1000;
    if (options.timeout_s > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0) {
        timed_out = true;
        break;
      }
      if (left.count() < wait_ms) wait_ms = static_cast<int>(left.count());
    }
    host::ServedConnection served;
    if (server.serve_one(wait_ms, policy, sink, served)) log_connection(served, sink.taken());
  }
  if (timed_out && options.count > 0 && sink.taken() < options.count) {
    std::fprintf(stderr, "sectorsum-host: timed out after %d of %d screens\n", sink.taken(),
                 options.count);
    return 2;
  }
  return 0;
}
