// sectorsum-host: waits for the runs of this user, claims the final screens
// they offer, and saves each one it receives. One line per message goes to
// standard error, so that a script can follow along and the dialogue of a run
// in the same terminal stays clean.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/claim_policy.h"
#include "host/host_log.h"
#include "host/host_options.h"
#include "host/screen_files.h"
#include "host/screen_taker.h"
#include "platform/host_endpoint.h"
#include "platform/process_ids.h"

namespace {

// A host that cannot save a screen (a full disk, a file-size limit, a
// directory it may no longer write) declines every offer, so that another
// host gets it, until a file the size of a screen's can be written again.
// That is tried before the first claim and after every failed save.
class FileSink : public host::ScreenSink {
 public:
  FileSink(const host::HostOptions& options, const host::HostLog& log)
      : options_(options), log_(log) {}
  bool take(const host::ReceivedScreen& screen, std::uint32_t pid, std::string& detail) override {
    const std::string base =
        host::save_screen(options_.out_directory, options_.prefix, taken_ + 1, screen, pid, detail);
    if (base.empty()) {
      known_to_save_ = false;
      declining(detail);
      return false;
    }
    ++taken_;
    detail = base;
    return true;
  }
  bool ready(std::string& why) override {
    if (known_to_save_) return true;
    std::string error;
    if (!host::can_save_into(options_.out_directory, platform::current_process_id(), error)) {
      declining(error);
      why = "cannot save: " + error;
      return false;
    }
    if (declining_) log_.write("saving again into " + options_.out_directory);
    declining_ = false;
    known_to_save_ = true;
    return true;
  }
  int taken() const { return taken_; }

 private:
  // Said once when the host starts to decline, even when quiet: a script
  // waiting for screens learns why none come.
  void declining(const std::string& error) {
    if (declining_) return;
    declining_ = true;
    std::fprintf(stderr,
                 "sectorsum-host: cannot save into %s (%s); passing on every offer until it can\n",
                 options_.out_directory.c_str(), error.c_str());
  }

  const host::HostOptions& options_;
  const host::HostLog& log_;
  int taken_ = 0;
  bool known_to_save_ = false;
  bool declining_ = false;
};

bool make_out_directory(const std::string& path, std::string& error) {
  std::error_code failure;
  std::filesystem::create_directories(path, failure);
  if (!failure && std::filesystem::is_directory(path, failure)) return true;
  error = path + ": " + (failure ? failure.message() : "not a directory");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  host::HostOptions options;
  std::string error;
  switch (host::parse_host_options(argc, argv, options, error)) {
    case host::ParseResult::kHelp:
      std::fputs(host::kHostUsage, stdout);
      return 0;
    case host::ParseResult::kVersion:
      std::fputs(host::kHostVersion, stdout);
      return 0;
    case host::ParseResult::kError:
      std::fprintf(stderr, "sectorsum-host: %s\n%s", error.c_str(), host::kHostUsage);
      return 1;
    case host::ParseResult::kRun:
      break;
  }
  if (!make_out_directory(options.out_directory, error)) {
    std::fprintf(stderr, "sectorsum-host: %s\n", error.c_str());
    return 1;
  }
  platform::stop_host_on_signals();

  platform::HostEndpoint endpoint;
  if (!endpoint.open(platform::current_process_id(), error)) {
    std::fprintf(stderr, "sectorsum-host: %s\n", error.c_str());
    return 1;
  }
  const host::HostLog log(options.quiet);
  log.write("listening " + endpoint.address());

  host::ClaimPolicy policy(options.mode, options.only_pid);
  FileSink sink(options, log);
  host::ScreenTaker taker(policy, sink, [&](const host::ServedMessage& served) {
    log.write(host::log_line(served, sink.taken()));
  });
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(options.timeout_s));
  bool timed_out = false;
  while (!platform::stop_requested() && (options.count == 0 || sink.taken() < options.count)) {
    int wait_ms = 1000;
    if (options.timeout_s > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0) {
        timed_out = true;
        break;
      }
      if (left.count() < wait_ms) wait_ms = static_cast<int>(left.count());
    }
    endpoint.serve(wait_ms, taker);
  }
  if (timed_out && options.count > 0 && sink.taken() < options.count) {
    std::fprintf(stderr, "sectorsum-host: timed out after %d of %d screens\n", sink.taken(),
                 options.count);
    return 2;
  }
  return 0;
}
