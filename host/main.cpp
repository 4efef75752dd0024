// sectorsum-host: waits for the runs of this user, claims the final screens
// they offer, and saves each one it receives. One line per message goes to
// standard error, so that a script can follow along and the dialogue of a run
// in the same terminal stays clean.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "host/claim_policy.h"
#include "host/host_log.h"
#include "host/host_options.h"
#include "host/screen_files.h"
#include "host/screen_rooms.h"
#include "host/screen_taker.h"
#include "platform/host_endpoint.h"
#include "platform/process_ids.h"

namespace {

// A host claims a screen only while it holds the room to keep it
// (host/screen_rooms.h). A screen that comes is written over a room as it
// came (.cells), so that it is kept however full the disk has become since;
// its four files are made from it then, or, when there is no room for them,
// as soon as there is. The rooms are topped up at once. While they cannot be
// (a full disk, a file-size limit, a directory it may no longer write), the
// host declines every offer, so that another host gets it, and tries again
// at each offer.
class FileSink : public host::ScreenSink {
 public:
  FileSink(const host::HostOptions& options, const host::HostLog& log)
      : options_(options),
        log_(log),
        rooms_(options.out_directory, platform::current_process_id()) {}
  ~FileSink() override {
    for (const Pending& p : pending_)
      std::fprintf(stderr, "sectorsum-host: screen kept only as %s.cells\n", p.base.c_str());
  }
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  bool take(const host::ReceivedScreen& screen, std::uint32_t pid, std::string& detail) override {
    const std::string base =
        options_.out_directory + "/" + options_.prefix + "-" + std::to_string(taken_ + 1);
    std::vector<host::ScreenFile> files = host::screen_files(screen, pid);
    std::string error;
    // Without a room (never claimed so) the files are all there is.
    const std::string room = rooms_.use_room();
    const bool kept_as_cells =
        !room.empty() &&
        host::write_into_room(room, base + ".cells", host::delivered_records(screen), error);
    const bool saved = host::write_screen_files(base, files, error);
    if (saved) {
      if (kept_as_cells) std::remove((base + ".cells").c_str());
      detail = base;
    } else if (kept_as_cells) {
      detail = base + ".cells (its files follow when there is room: " + error + ")";
      pending_.push_back({base, std::move(files)});
    } else {
      detail = error;
    }
    if (!saved && !kept_as_cells) return false;
    ++taken_;
    return true;
  }
  bool ready(std::string& why) override {
    write_pending();
    std::string error;
    if (rooms_.promise(error)) {
      saving_again();
      return true;
    }
    declining(error);
    why = "cannot save: " + error;
    return false;
  }
  // The room for the next screen, from the start and after each screen.
  void hold_rooms() {
    std::string error;
    if (rooms_.top_up(error)) {
      saving_again();
    } else {
      declining(error);
    }
  }
  // The files of screens kept only as they came, as far as there is room.
  void write_pending() {
    while (!pending_.empty()) {
      const Pending& p = pending_.front();
      std::string error;
      if (!host::write_screen_files(p.base, p.files, error)) return;
      std::remove((p.base + ".cells").c_str());
      log_.write("screen files written " + p.base);
      pending_.erase(pending_.begin());
    }
  }
  int taken() const { return taken_; }

 private:
  struct Pending {
    std::string base;
    std::vector<host::ScreenFile> files;
  };

  void saving_again() {
    if (declining_) log_.write("saving again into " + options_.out_directory);
    declining_ = false;
  }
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
  host::ScreenRooms rooms_;
  int taken_ = 0;
  bool declining_ = false;
  std::vector<Pending> pending_;
};

bool make_out_directory(const std::string& path, std::string& error) {
  std::error_code failure;
  std::filesystem::create_directories(path, failure);
  // A directory that already exists is no failure. The second test also reports through `failure`,
  // so the message below covers both calls, and an unset code there means that the path is
  // something else.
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
  sink.hold_rooms();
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
    // Between messages: the room for the next claim, and the files of
    // screens kept only as they came.
    sink.hold_rooms();
    sink.write_pending();
  }
  if (timed_out && options.count > 0 && sink.taken() < options.count) {
    std::fprintf(stderr, "sectorsum-host: timed out after %d of %d screens\n", sink.taken(),
                 options.count);
    return 2;
  }
  return 0;
}
