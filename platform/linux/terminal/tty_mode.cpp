#include "platform/linux/terminal/tty_mode.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/linux/process/write_all.h"
#include "platform/process.h"

namespace platform {
namespace {

// Everything the restore needs is set up before any signal can want it:
// fixed storage, no allocation, nothing to lock.
struct SavedMode {
  int fd;
  dev_t device;
  termios mode;
};
constexpr int kMaxSaved = 2;
SavedMode g_saved[kMaxSaved];
std::atomic<int> g_saved_count{0};

constexpr std::size_t kMaxLeave = 256;
char g_leave[kMaxLeave];
std::atomic<std::size_t> g_leave_size{0};
int g_leave_fd = -1;

std::atomic<bool> g_restored{false};

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};

void restore_now() {
  const int saved_errno = errno;
  if (g_leave_fd >= 0) write_all(g_leave_fd, g_leave, g_leave_size.load());
  for (int k = g_saved_count.load() - 1; k >= 0; --k)
    tcsetattr(g_saved[k].fd, TCSANOW, &g_saved[k].mode);
  errno = saved_errno;
}

// The handler is installed with SA_RESETHAND and SA_NODEFER: once the
// terminal is back, raising the signal again ends the process with the
// signal's own default action, as if no handler had been there.
void on_ending_signal(int signal_number) {
  run_exit_hooks();
  // The hooks may have run already on the way out; the mode goes back anyway.
  restore_now();
  raise(signal_number);
}

}  // namespace

bool enter_raw_mode(int fd) {
  struct stat st;
  if (!isatty(fd) || fstat(fd, &st) != 0) return false;
  const int count = g_saved_count.load();
  for (int k = 0; k < count; ++k)
    if (g_saved[k].device == st.st_rdev) return true;
  if (count >= kMaxSaved) return false;

  termios mode;
  if (tcgetattr(fd, &mode) != 0) return false;
  g_saved[count] = SavedMode{fd, st.st_rdev, mode};
  g_saved_count.store(count + 1);

  termios raw = mode;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  const long disabled = fpathconf(fd, _PC_VDISABLE);
  raw.c_cc[VSUSP] = static_cast<cc_t>(disabled < 0 ? 0 : disabled);
  return tcsetattr(fd, TCSANOW, &raw) == 0;
}

void set_leave_sequence(int fd, std::string_view bytes) {
  const std::size_t n = bytes.size() < kMaxLeave ? bytes.size() : kMaxLeave;
  g_leave_size.store(0);
  std::memcpy(g_leave, bytes.data(), n);
  g_leave_fd = fd;
  g_leave_size.store(n);
}

void restore_tty_modes() {
  if (g_restored.exchange(true)) return;
  restore_now();
}

void restore_tty_modes_on_exit() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  add_exit_hook(restore_tty_modes);
  std::atexit(restore_tty_modes);
  for (int signal_number : kEndingSignals) {
    struct sigaction current;
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace platform
