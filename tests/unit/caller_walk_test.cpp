// The caller walk of a report over hand-built frame chains: where it stops,
// and how many lines it gives on a character device and on a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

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

// Frames on the test's own stack, aligned as real frames are: the walk reads
// only frames that lie on the thread's stack.
struct alignas(16) Frames {
  Frame frame[400];
};

// `count` frames at rising addresses, each linked to the next; the last one
// has a nil link. Return addresses are 0x1000, 0x1001 and so on.
void chain(Frames& frames, int count) {
  for (int k = 0; k < count; ++k) {
    frames.frame[k].link = k + 1 < count ? &frames.frame[k + 1] : nullptr;
    frames.frame[k].return_address = reinterpret_cast<void*>(std::uintptr_t{0x1000} + k);
  }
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
  std::string walk(const std::string& path, Frame* first) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0) << path;
    console::TEXTREC channel;
    console::OPENSTDIO(channel, console::FMOUTPUT, fd);
    runtime::DUMP_STACK(channel, first);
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
  Frames frames;
  chain(frames, 400);
  walk("/dev/null", frames.frame);
  EXPECT_EQ(g_lines, 9);

  g_lines = 0;
  const std::string text = walk(dir_ / "report", frames.frame);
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
    void (*change)(Frame*);
    int lines;
  };
  const Case cases[] = {
      {"nil link after the fifth frame", 5, [](Frame*) {}, 5},
      {"nil return address in the third frame", 10, [](Frame* f) { f[2].return_address = nullptr; },
       2},
      {"second frame linked back to the first", 10, [](Frame* f) { f[1].link = &f[0]; }, 2},
      {"second frame linked to itself", 10, [](Frame* f) { f[1].link = &f[1]; }, 2},
      // A frame pointer that is no frame is not read: one off the frames'
      // alignment, one as small as a library leaves in the register, one in
      // the heap, one past the stack's top.
      {"second frame linked off the alignment", 10,
       [](Frame* f) { f[1].link = reinterpret_cast<Frame*>(reinterpret_cast<char*>(&f[2]) + 8); },
       2},
      {"second frame linked to 0x1", 10, [](Frame* f) { f[1].link = reinterpret_cast<Frame*>(1); },
       2},
      {"second frame linked into the heap", 10,
       [](Frame* f) {
         static Frame* const heap = new Frame{nullptr, reinterpret_cast<void*>(0x2000)};
         f[1].link = heap;
       },
       2},
      {"second frame linked past the stack", 10,
       [](Frame* f) {
         f[1].link = reinterpret_cast<Frame*>(reinterpret_cast<std::uintptr_t>(f) + (1u << 30));
       },
       2},
  };
  for (const Case& c : cases) {
    Frames frames;
    chain(frames, c.frames);
    c.change(frames.frame);
    g_lines = 0;
    walk(dir_ / "report", frames.frame);
    EXPECT_EQ(g_lines, c.lines) << c.what;
  }
}

}  // namespace
