// The caller walk of a report over hand-built frame chains: where it stops,
// and how many lines it gives on a character device and on a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/io_result.h"
#include "console/number_text.h"
#include "console/plain_channel.h"
#include "runtime/error_state.h"
#include "runtime/stop.h"
#include "tests/support/scratch_directory.h"

namespace {

// The frame-pointer chain's layout: the saved frame pointer, then the return
// address.
struct Frame {
  Frame* link;
  void* return_address;
};

int g_lines = 0;

console::ShortString counted_line(void* address) {
  ++g_lines;
  return runtime::SYSBACKTRACESTR(address);
}

// `count` frames at rising addresses, each linked to the next; the last one
// has a nil link. Return addresses are 0x1000, 0x1001 and so on.
std::vector<Frame> chain(int count) {
  std::vector<Frame> frames(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    frames[k].link = k + 1 < count ? &frames[k + 1] : nullptr;
    frames[k].return_address = reinterpret_cast<void*>(std::uintptr_t{0x1000} + k);
  }
  return frames;
}

class CallerWalk : public ::testing::Test {
 protected:
  CallerWalk() {
    console::INOUTRES = 0;
    g_lines = 0;
    runtime::BACKTRACESTRFUNC = counted_line;
  }
  ~CallerWalk() override {
    runtime::BACKTRACESTRFUNC = runtime::SYSBACKTRACESTR;
    console::INOUTRES = 0;
  }

  // Walks `frames` from the first onto a plain channel on `path`; the text
  // that reached the file.
  std::string walk(const std::string& path, std::vector<Frame>& frames) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0) << path;
    console::TEXTREC channel;
    console::OPENSTDIO(channel, console::FMOUTPUT, fd);
    runtime::DUMP_STACK(channel, frames.data());
    console::FLUSH(channel);
    ::close(fd);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  testing_support::ScratchDirectory dir_;
};

TEST_F(CallerWalk, StopsAfterNineLinesOnACharacterDeviceAnd257Elsewhere) {
  std::vector<Frame> frames = chain(400);
  walk("/dev/null", frames);
  EXPECT_EQ(g_lines, 9);

  g_lines = 0;
  const std::string text = walk(dir_ / "report", frames);
  EXPECT_EQ(g_lines, 257);
  std::string expected;
  for (int k = 0; k < 257; ++k)
    expected += "  $" + std::string(console::HEXSTR(0x1000 + k, 8).view()) + "\r\n";
  EXPECT_EQ(text, expected);
}

TEST_F(CallerWalk, EndsAtANilLinkANilReturnAddressOrAFrameThatIsNotOlder) {
  struct Case {
    const char* what;
    int frames;
    void (*change)(std::vector<Frame>&);
    int lines;
  };
  const Case cases[] = {
      {"nil link after the fifth frame", 5, [](std::vector<Frame>&) {}, 5},
      {"nil return address in the third frame", 10,
       [](std::vector<Frame>& f) { f[2].return_address = nullptr; }, 2},
      {"second frame linked back to the first", 10,
       [](std::vector<Frame>& f) { f[1].link = &f[0]; }, 2},
      {"second frame linked to itself", 10, [](std::vector<Frame>& f) { f[1].link = &f[1]; }, 2},
  };
  for (const Case& c : cases) {
    std::vector<Frame> frames = chain(c.frames);
    c.change(frames);
    g_lines = 0;
    walk(dir_ / "report", frames);
    EXPECT_EQ(g_lines, c.lines) << c.what;
  }
}

}  // namespace
