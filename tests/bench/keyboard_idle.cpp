// What waiting for keys costs, through a pseudo-terminal: the time from a key
// written to the terminal until the program has taken it, next to a plain
// blocking read's; the Esc timeout as a user sees it; and the CPU time and
// context switches of a process that waits for a key for three seconds, next
// to what a 1 ms polling loop costs. Prints figures, asserts nothing.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "tests/support/bench_figure.h"
#include "tests/support/private_runtime_directory.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing_support::Figure;
using testing_support::print_figure;

struct Child {
  pid_t pid = -1;
  int master = -1;
};

template <typename Body>
Child spawn(Body body) {
  Child c;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  c.pid = forkpty(&c.master, nullptr, nullptr, &ws);
  if (c.pid == 0) {
    body();
    _exit(127);
  }
  return c;
}

Child spawn_program(const char* path) {
  return spawn([path] { execl(path, path, static_cast<char*>(nullptr)); });
}

void stop(Child& c) {
  if (c.pid > 0) {
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
  }
  if (c.master >= 0) close(c.master);
  c = Child{};
}

// Reads the child's output until `needle` has come, or `timeout` has passed.
bool wait_for(Child& c, std::string& seen, const std::string& needle,
              std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (seen.find(needle) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{c.master, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(c.master, buf, sizeof buf);
    if (n <= 0) return false;
    seen.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

// Writes `keys` and measures the time until `answer` comes back.
double round_trip_us(Child& c, const std::string& keys, const std::string& answer) {
  std::string seen;
  const auto start = Clock::now();
  if (write(c.master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return -1;
  if (!wait_for(c, seen, answer, 2s)) return -1;
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

struct Stats {
  double median = 0, p90 = 0, max = 0;
  int failed = 0;
};

Stats latency(Child& c, const std::string& keys, const std::string& answer, int rounds) {
  std::vector<double> t;
  Stats s;
  for (int i = 0; i < rounds; ++i) {
    const double us = round_trip_us(c, keys, answer);
    if (us < 0)
      ++s.failed;
    else
      t.push_back(us);
    std::this_thread::sleep_for(2ms);
  }
  if (t.empty()) return s;
  std::sort(t.begin(), t.end());
  s.median = t[t.size() / 2];
  s.p90 = t[t.size() * 9 / 10];
  s.max = t.back();
  return s;
}

Figure us(double value) {
  return {value, "us", 1};
}

// The median and the 90th percentile of `s` beside those of `against`.
void print_latency(const std::string& what, const Stats& s, const Stats& against,
                   const char* against_name) {
  if (s.failed && s.median == 0) {
    std::printf("  %s: no answer\n", what.c_str());
    return;
  }
  print_figure(what + ", median", us(s.median), us(against.median), against_name);
  print_figure(what + ", p90", us(s.p90), us(against.p90), against_name);
  if (s.failed) std::printf("  %s: %d rounds unanswered\n", what.c_str(), s.failed);
}

struct Cost {
  long voluntary = 0;
  long involuntary = 0;
  double cpu_ms = 0;
};

Cost cost_of(pid_t pid) {
  Cost c;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
      c.voluntary = std::stol(line.substr(line.find(':') + 1));
    if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
      c.involuntary = std::stol(line.substr(line.find(':') + 1));
  }
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command name in parentheses; utime and stime are the
  // 14th and 15th fields of the line.
  std::istringstream rest(all.substr(all.rfind(')') + 2));
  std::vector<std::string> fields;
  for (std::string f; rest >> f;) fields.push_back(f);
  if (fields.size() > 12) {
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    c.cpu_ms = (std::stod(fields[11]) + std::stod(fields[12])) * 1000.0 / ticks;
  }
  return c;
}

constexpr auto kIdleSpan = 3s;

// What a process costs while it waits for `kIdleSpan`, and where in the
// kernel it sleeps (poll_schedule_timeout while it waits in poll()).
struct Idle {
  Cost cost;
  std::string wchan;
};

Idle idle_cost(pid_t pid) {
  const Cost before = cost_of(pid);
  std::this_thread::sleep_for(kIdleSpan);
  const Cost after = cost_of(pid);
  std::ifstream wchan_file("/proc/" + std::to_string(pid) + "/wchan");
  Idle idle;
  std::getline(wchan_file, idle.wchan);
  idle.cost = {after.voluntary - before.voluntary, after.involuntary - before.involuntary,
               after.cpu_ms - before.cpu_ms};
  return idle;
}

// The cost of waiting in 3 s beside that of the 1 ms polling loop.
void print_idle(const std::string& what, const Idle& idle, const Idle& loop) {
  const auto switches = [](const Cost& c) {
    return Figure{static_cast<double>(c.voluntary + c.involuntary), "switches", 0};
  };
  const auto cpu = [](const Cost& c) { return Figure{c.cpu_ms, "ms of CPU", 0}; };
  print_figure(what + ", 3 s", switches(idle.cost), switches(loop.cost), "1 ms loop");
  print_figure(what + ", 3 s", cpu(idle.cost), cpu(loop.cost), "1 ms loop");
  std::printf("  %s: sleeps in %s\n", what.c_str(), idle.wchan.empty() ? "?" : idle.wchan.c_str());
}

// The reference: a blocking read of one byte and its echo, in raw mode.
void blocking_echo() {
  termios mode{};
  tcgetattr(STDIN_FILENO, &mode);
  cfmakeraw(&mode);
  tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  (void)!write(STDOUT_FILENO, "ready\n", 6);
  char b;
  while (read(STDIN_FILENO, &b, 1) == 1) (void)!write(STDOUT_FILENO, &b, 1);
}

// What waiting by polling every millisecond would cost.
void polling_loop() {
  for (;;) std::this_thread::sleep_for(1ms);
}

}  // namespace

int main() {
  // The programs it starts offer their screens to no host of the user.
  testing_support::private_runtime_directory();
  const std::string programs = SECTORSUM_TEST_PROGRAMS;
  const std::string key_echo = programs + "/tp_key_echo";
  constexpr int kRounds = 200;
  std::printf("keyboard: keys through a pseudo-terminal (%d rounds each)\n", kRounds);

  Child echo = spawn_program(key_echo.c_str());
  std::string seen;
  if (!wait_for(echo, seen, "ready", 5s)) {
    std::printf("  %s did not start\n", key_echo.c_str());
    stop(echo);
    return 0;
  }
  Child plain = spawn(blocking_echo);
  seen.clear();
  wait_for(plain, seen, "ready", 5s);

  // The references: a blocking read of the same key, and the waiting of a
  // program that polls every millisecond.
  const Stats plain_read = latency(plain, "a", "a", kRounds);
  Child poller = spawn(polling_loop);
  std::this_thread::sleep_for(100ms);
  const Idle loop = idle_cost(poller.pid);
  stop(poller);
  std::printf(
      "  against: a plain blocking read and echo of a letter (plain read), and a\n"
      "  program that sleeps 1 ms at a time while it waits (1 ms loop); READKEY:\n"
      "  the time from a key written to the terminal until the program has it\n");

  print_latency("READKEY, a letter", latency(echo, "a", "a", kRounds), plain_read, "plain read");
  print_latency("READKEY, Left (ESC [ D)", latency(echo, "\x1b[D", "~K", kRounds), plain_read,
                "plain read");
  print_latency("READKEY, kitty Alt up",
                latency(echo, "\x1b[57443;3u\x1b[57405;3u\x1b[57404;3u\x1b[57443;1:3u", "A", 50),
                plain_read, "plain read");
  const Stats esc = latency(echo, "\x1b", "\x1b", 20);
  const double timeout_us =
      std::chrono::duration<double, std::micro>(platform::KeyDecoder::kSequenceTimeout).count();
  print_figure("READKEY, a lone Esc, median", us(esc.median), us(timeout_us), "the timeout");

  print_idle("waiting in READKEY", idle_cost(echo.pid), loop);
  stop(echo);
  stop(plain);

  // The program itself at its first prompt.
  Child app = spawn_program(SECTORSUM_EXE);
  seen.clear();
  const bool drawn = wait_for(app, seen, "Vvedite", 1s);
  if (!drawn) std::this_thread::sleep_for(500ms);
  print_idle(drawn ? "sectorsum at its prompt" : "sectorsum at its prompt (not drawn)",
             idle_cost(app.pid), loop);
  if (drawn) {
    // A new size is drawn once; then the wait is as quiet as before.
    winsize ws{};
    ws.ws_row = 30;
    ws.ws_col = 90;
    ioctl(app.master, TIOCSWINSZ, &ws);
    print_idle("sectorsum after a resize", idle_cost(app.pid), loop);
  }
  if (drawn) {
    // The echo of a letter at the prompt (a letter, which no cursor or colour
    // sequence of the renderer contains), each followed by Backspace so the
    // line never fills.
    std::vector<double> t;
    for (int i = 0; i < 50; ++i) {
      std::string out;
      const auto start = Clock::now();
      (void)!write(app.master, "x", 1);
      if (wait_for(app, out, "x", 2s))
        t.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      (void)!write(app.master, "\x7f", 1);
      std::this_thread::sleep_for(5ms);
      char drain[4096];
      while (poll(std::vector<pollfd>{{app.master, POLLIN, 0}}.data(), 1, 0) > 0 &&
             read(app.master, drain, sizeof drain) > 0) {
      }
    }
    std::sort(t.begin(), t.end());
    if (!t.empty())
      print_latency("sectorsum, key to echo",
                    Stats{t[t.size() / 2], t[t.size() * 9 / 10], t.back(), 0}, plain_read,
                    "plain read");
  } else {
    std::printf("  sectorsum draws nothing on the terminal in this build: no echo to time\n");
  }
  stop(app);
  return 0;
}
