#include "platform/linux/terminal/tty_mode.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/linux/process/write_all.h"
#include "platform/linux/terminal/key_releases.h"

namespace platform {
namespace {

// Everything a release or a take needs is set up before any signal can want
// it: fixed storage, no allocation, nothing to lock.
struct SavedMode {
  int fd;
  dev_t device;
  termios found;  // the mode the process found
  termios taken;  // the mode the console runs in
};
constexpr int kMaxSaved = 2;
SavedMode g_saved[kMaxSaved];
std::atomic<int> g_saved_count{0};

struct Sequence {
  static constexpr std::size_t kMax = 256;
  char bytes[kMax];
  std::atomic<std::size_t> size{0};

  // The size is zero while the bytes change, so a handler that interrupts the copy sends nothing
  // rather than a mixture. Anything past kMax bytes is cut off.
  void set(std::string_view s) {
    const std::size_t n = s.size() < kMax ? s.size() : kMax;
    size.store(0);
    std::memcpy(bytes, s.data(), n);
    size.store(n);
  }
};
Sequence g_take;
Sequence g_leave;
std::atomic<int> g_sequence_fd{-1};

enum State : int { kTaken, kReleased, kGone };
std::atomic<int> g_state{kTaken};

void send(const Sequence& s) {
  const int fd = g_sequence_fd.load();
  if (fd >= 0) write_all(fd, s.bytes, s.size.load());
}

// The leave sequence goes first, while the terminal still has the mode it was
// sent under.
void leave_now() {
  const int saved_errno = errno;
  send(g_leave);
  for (int k = g_saved_count.load() - 1; k >= 0; --k)
    tcsetattr(g_saved[k].fd, TCSANOW, &g_saved[k].found);
  errno = saved_errno;
}

}  // namespace

namespace {

// Saves the mode of the terminal on `fd` once and sets the mode `change`
// makes of it.
template <typename Change>
bool take_mode(int fd, Change change) {
  struct stat st;
  if (!isatty(fd) || fstat(fd, &st) != 0) return false;
  const int count = g_saved_count.load();
  for (int k = 0; k < count; ++k)
    if (g_saved[k].device == st.st_rdev) return true;
  if (count >= kMaxSaved) return false;

  termios mode;
  if (tcgetattr(fd, &mode) != 0) return false;
  termios taken = mode;
  change(fd, taken);
  g_saved[count] = SavedMode{fd, st.st_rdev, mode, taken};
  g_saved_count.store(count + 1);
  return tcsetattr(fd, TCSANOW, &taken) == 0;
}

}  // namespace

bool enter_raw_mode(int fd) {
  return take_mode(fd, [](int tty, termios& raw) {
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_lflag |= ISIG;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    const long disabled = fpathconf(tty, _PC_VDISABLE);
    raw.c_cc[VSUSP] = static_cast<cc_t>(disabled < 0 ? 0 : disabled);
  });
}

bool enter_line_mode(int fd) {
  termios mode;
  if (tcgetattr(fd, &mode) != 0) return false;
  const tcflag_t wanted = ICANON | ISIG;
  if ((mode.c_lflag & wanted) == wanted && (mode.c_iflag & ICRNL)) return true;
  return take_mode(fd, [](int, termios& line) {
    line.c_lflag |= ICANON | ISIG;
    line.c_iflag |= ICRNL;
  });
}

unsigned input_flags(int fd) {
  termios mode;
  return tcgetattr(fd, &mode) == 0 ? mode.c_iflag : 0;
}

std::size_t bytes_waiting(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? static_cast<std::size_t>(n) : 0;
}

void undo_input_translation(std::string& bytes, std::size_t count, unsigned found_input_flags) {
  const bool cr_became_lf = (found_input_flags & ICRNL) && !(found_input_flags & IGNCR);
  const bool lf_became_cr = found_input_flags & INLCR;
  count = std::min(count, bytes.size());
  // With ICRNL an Enter typed early was read as LF and becomes CR again. Under IGNCR no CR got
  // through, so an LF stays. Each byte changes at most once, so with both translations on the two
  // swap.
  for (std::size_t k = 0; k < count; ++k) {
    if (bytes[k] == '\n' && cr_became_lf)
      bytes[k] = '\r';
    else if (bytes[k] == '\r' && lf_became_cr)
      bytes[k] = '\n';
  }
}

void set_terminal_sequences(int fd, std::string_view take, std::string_view leave) {
  g_sequence_fd.store(-1);
  g_take.set(take);
  g_leave.set(leave);
  g_sequence_fd.store(fd);
}

void release_terminal() {
  int expected = kTaken;
  if (!g_state.compare_exchange_strong(expected, kReleased)) return;
  leave_now();
  forget_pressed_keys();
}

void retake_terminal() {
  int expected = kReleased;
  if (!g_state.compare_exchange_strong(expected, kTaken)) return;
  const int saved_errno = errno;
  for (int k = 0; k < g_saved_count.load(); ++k)
    tcsetattr(g_saved[k].fd, TCSANOW, &g_saved[k].taken);
  send(g_take);
  errno = saved_errno;
}

void restore_tty_modes() {
  if (g_state.exchange(kGone) != kTaken) return;
  // Still in raw mode and under the keyboard protocol: the releases of the
  // keys just pressed arrive as reports the program can read and drop.
  await_key_releases();
  leave_now();
}

}  // namespace platform
