// The final screen of real runs of sectorsum, taken by a real sectorsum-host
// in the rendezvous directory of the test process (a user's own host never
// sees these runs). Each test's host claims only the offers of the run it
// started (--pid) all the same. sectorsum runs under the
// pseudo-terminal fixture, so what the host saved is held against the screen
// a terminal emulator shows at the end of the same run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/linux/handoff/rendezvous.h"
#include "platform/utf8_step.h"
#include "tests/support/exercise_dialogue.h"
#include "tests/support/host_process.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/screen_page_reader.h"
#include "tests/support/unix_socket.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::HostProcess;
using testing_support::kOrderPrompt;
using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::ScreenPos;
using testing_support::type_matrix;
using testing_support::worked_example_elements;
using testing_support::worked_example_final_rows;

constexpr int kRows = 25;
constexpr int kColumns = 80;

PtyOptions sectorsum() {
  PtyOptions options;
  options.program = SECTORSUM_EXE;
  options.rows = kRows;
  options.cols = kColumns;
  return options;
}

// The worked example of order 3, each answer typed at its prompt, and the
// Enter the result waits for.
void type_worked_example(PtySession& s) {
  ASSERT_TRUE(type_matrix(s, "3", 3, worked_example_elements()));
  ASSERT_TRUE(s.wait_for_text("diagonalej  ="));
  s.send("\r");
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::map<std::string, std::string> record_of(const std::string& info_path) {
  std::map<std::string, std::string> fields;
  for (const std::string& line : lines_of(read_file(info_path))) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

std::vector<std::string> host_args(const std::string& claim, pid_t pid, const std::string& out,
                                   const char* timeout = "20") {
  return {"--claim", claim,   "--pid", std::to_string(pid), "--count", "1", "--timeout",
          timeout,   "--out", out};
}

// The host's log lines about the run `pid` that begin with `prefix`. Other
// runs' queries reach the host too; it passes them on.
std::vector<std::string> lines_starting(const HostProcess& host, const std::string& prefix,
                                        pid_t pid) {
  const std::string from = " from=" + std::to_string(pid) + " ";
  std::vector<std::string> found;
  for (const std::string& line : host.lines())
    if (line.rfind(prefix, 0) == 0 && line.find(from) != std::string::npos) found.push_back(line);
  return found;
}

std::string hex8(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// The host's .txt rows, each padded with blanks to the full width.
std::vector<std::string> full_rows(const std::vector<std::string>& rows) {
  std::vector<std::string> full;
  for (const std::string& row : rows)
    full.push_back(row.size() < kColumns ? row + std::string(kColumns - row.size(), ' ') : row);
  return full;
}

// What the host saved of the run's final screen against what the terminal
// emulator shows at the end of that run: every cell of the screen, the size,
// the cursor and the attribute, and the length of the cell buffer.
void expect_host_got_the_terminal_screen(const testing_support::ScratchDirectory& out,
                                         const PtySession& s) {
  const std::vector<std::string> rows = lines_of(read_file(out / "screen-1.txt"));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(s.screen().height()));
  const std::vector<std::string> cells = full_rows(rows);
  for (int y = 0; y < s.screen().height(); ++y) {
    ASSERT_EQ(cells[y].size(), static_cast<std::size_t>(s.screen().width())) << rows[y];
    for (int x = 0; x < s.screen().width(); ++x) {
      const std::string shown = s.screen().cell_text(y, x);
      EXPECT_EQ(std::string(1, cells[y][x]), shown.empty() ? " " : shown)
          << "row " << y << ", column " << x;
    }
  }

  auto record = record_of(out / "screen-1.info");
  EXPECT_EQ(record["pid"], std::to_string(s.pid()));
  EXPECT_EQ(record["width"], std::to_string(s.screen().width()));
  EXPECT_EQ(record["height"], std::to_string(s.screen().height()));
  EXPECT_EQ(record["length"], std::to_string(2 * s.screen().width() * s.screen().height()));
  EXPECT_EQ(record["attributes"], "0x0007");
  EXPECT_EQ(record["cursor_x"], std::to_string(s.cursor().col));
  EXPECT_EQ(record["cursor_y"], std::to_string(s.cursor().row));
}

// The page the host saved, read back into cells, against what the terminal
// emulator shows: every cell's character and colours, and the cursor.
void expect_page_shows_the_terminal_screen(const testing_support::ScratchDirectory& out,
                                           const PtySession& s) {
  testing_support::ScreenPage page;
  std::string error;
  ASSERT_TRUE(testing_support::read_screen_page(read_file(out / "screen-1.html"), page, error))
      << error;
  ASSERT_EQ(page.rows.size(), static_cast<std::size_t>(s.screen().height()));
  for (int y = 0; y < s.screen().height(); ++y) {
    ASSERT_EQ(page.rows[y].size(), static_cast<std::size_t>(s.screen().width())) << "row " << y;
    for (int x = 0; x < s.screen().width(); ++x) {
      std::string glyph;
      platform::append_utf8(glyph, page.rows[y][x].glyph);
      const std::string shown = s.screen().cell_text(y, x);
      EXPECT_EQ(glyph, shown.empty() ? " " : shown) << "row " << y << ", column " << x;
      // The run draws grey on black throughout.
      EXPECT_EQ(page.rows[y][x].colours, 0x07u) << "row " << y << ", column " << x;
    }
  }
  EXPECT_EQ(page.cursor_x, s.cursor().col);
  EXPECT_EQ(page.cursor_y, s.cursor().row);
}

// The final screen of the worked example, as the host saved it.
void expect_final_screen_of(const testing_support::ScratchDirectory& out, const PtySession& s) {
  const auto rows = lines_of(read_file(out / "screen-1.txt"));
  const auto& top = worked_example_final_rows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + top.size()), top);
  for (std::size_t y = top.size(); y < rows.size(); ++y) EXPECT_EQ(rows[y], "") << y;
  expect_host_got_the_terminal_screen(out, s);
  // The result line ends with a line end, and the Enter typed at the wait
  // echoes another one.
  EXPECT_EQ(s.cursor(), (ScreenPos{static_cast<int>(top.size()) + 1, 0}));
}

TEST(HandoffEndToEndTest, AHostThatClaimsTheFirstOfferReceivesTheFinalScreen) {
  testing_support::ScratchDirectory out;
  PtySession s(sectorsum());
  HostProcess host(SECTORSUM_HOST_EXE, host_args("first", s.pid(), out.path()));
  ASSERT_TRUE(host.wait_for_line("listening "));
  ASSERT_NO_FATAL_FAILURE(type_worked_example(s));
  ASSERT_TRUE(s.wait_exit(std::chrono::seconds(10)));
  EXPECT_EQ(s.exit_code(), 0);
  // The capture closes the standard output; the terminal still gets its
  // mode back.
  EXPECT_TRUE(s.termios_restored());
  ASSERT_TRUE(host.wait_exit());
  EXPECT_EQ(host.exit_code(), 0);
  const std::string pid = std::to_string(s.pid());
  EXPECT_EQ(lines_starting(host, "query ", s.pid()).size(), 1u);
  EXPECT_EQ(lines_starting(host, "query 0xc333 first=" + pid + " ", s.pid()).size(), 1u);
  expect_final_screen_of(out, s);
  // The colours travel too: the run writes grey on black throughout, which
  // the terminal shows in its own default colours, and so does the file.
  const auto ansi = lines_of(read_file(out / "screen-1.ansi"));
  ASSERT_EQ(ansi.size(), 25u);
  const std::vector<std::string> cells = full_rows(lines_of(read_file(out / "screen-1.txt")));
  ASSERT_EQ(cells.size(), ansi.size());
  for (std::size_t y = 0; y < ansi.size(); ++y)
    EXPECT_EQ(ansi[y], "\x1b[0m" + cells[y] + "\x1b[0m") << y;
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kColumns; ++x)
      EXPECT_EQ(s.colours(y, x), testing_support::CellColours{}) << "row " << y << ", column " << x;
  expect_page_shows_the_terminal_screen(out, s);
  // The log went to standard error, none of it to standard output.
  EXPECT_EQ(host.standard_output(), "");
}

// A quiet host writes nothing at all, and still saves the screen.
TEST(HandoffEndToEndTest, AQuietHostLogsNothing) {
  testing_support::ScratchDirectory out;
  PtySession s(sectorsum());
  std::vector<std::string> args = host_args("first", s.pid(), out.path());
  args.push_back("--quiet");
  HostProcess host(SECTORSUM_HOST_EXE, args);
  // It says nothing, so its socket tells when it listens.
  platform::RendezvousPath directory;
  platform::RendezvousPath socket;
  ASSERT_TRUE(platform::rendezvous_directory(directory));
  ASSERT_TRUE(
      platform::host_socket_path(directory.text, static_cast<std::uint32_t>(host.pid()), socket));
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (::access(socket.text, F_OK) != 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(::access(socket.text, F_OK), 0) << socket.text;
  ASSERT_NO_FATAL_FAILURE(type_worked_example(s));
  ASSERT_TRUE(s.wait_exit(std::chrono::seconds(10)));
  ASSERT_TRUE(host.wait_exit());
  EXPECT_EQ(host.exit_code(), 0);
  EXPECT_TRUE(host.lines().empty());
  EXPECT_EQ(host.standard_output(), "");
  expect_final_screen_of(out, s);
}

// The user's own host, in the runtime directory of the user's session, sees
// nothing of the runs a test starts, and the test's host gets the screen.
TEST(HandoffEndToEndTest, AUsersOwnHostNeitherSeesNorDisturbsTheTests) {
  testing_support::ScratchDirectory session;
  testing_support::ScratchDirectory users_out;
  testing_support::ScratchDirectory out;
  HostProcess users(SECTORSUM_HOST_EXE, {"--out", users_out.path(), "--timeout", "3"},
                    {"XDG_RUNTIME_DIR=" + session.path()});
  ASSERT_TRUE(users.wait_for_line("listening " + session.path() + "/sectorsum/host-"));
  PtySession s(sectorsum());
  HostProcess host(SECTORSUM_HOST_EXE, host_args("first", s.pid(), out.path()));
  ASSERT_TRUE(host.wait_for_line("listening "));
  ASSERT_NO_FATAL_FAILURE(type_worked_example(s));
  ASSERT_TRUE(s.wait_exit(std::chrono::seconds(10)));
  ASSERT_TRUE(host.wait_exit());
  EXPECT_EQ(host.exit_code(), 0);
  expect_final_screen_of(out, s);
  ASSERT_TRUE(users.wait_exit());
  EXPECT_EQ(users.exit_code(), 0);
  ASSERT_EQ(users.lines().size(), 1u);  // only "listening ..."
  EXPECT_FALSE(std::ifstream(users_out / "screen-1.txt").good());
}

TEST(HandoffEndToEndTest, AHostThatClaimsTheThreadQueryReceivesTheScreenAtTheSecondOffer) {
  testing_support::ScratchDirectory out;
  PtySession s(sectorsum());
  HostProcess host(SECTORSUM_HOST_EXE, host_args("thread", s.pid(), out.path()));
  ASSERT_TRUE(host.wait_for_line("listening "));
  ASSERT_NO_FATAL_FAILURE(type_worked_example(s));
  ASSERT_TRUE(s.wait_exit(std::chrono::seconds(10)));
  EXPECT_EQ(s.exit_code(), 0);
  ASSERT_TRUE(host.wait_exit());
  EXPECT_EQ(host.exit_code(), 0);
  // The program's only thread has the process's id.
  const std::string pid = std::to_string(s.pid());
  const std::vector<std::string> queries = lines_starting(host, "query ", s.pid());
  ASSERT_EQ(queries.size(), 3u);
  EXPECT_EQ(queries[0].rfind("query 0xc333 first=" + pid + " ", 0), 0u) << queries[0];
  EXPECT_EQ(queries[0].substr(queries[0].size() - 7), " passed");
  EXPECT_EQ(queries[1], "query 0xc336 first=" + pid + " second=0x" + hex8(s.pid()) +
                            " from=" + pid + " claimed");
  EXPECT_EQ(queries[2].rfind("query 0xc333 first=" + pid + " ", 0), 0u) << queries[2];
  EXPECT_EQ(queries[2].substr(queries[2].size() - 8), " claimed");
  expect_final_screen_of(out, s);
}

TEST(HandoffEndToEndTest, AHostThatClaimsNeitherReceivesNothingAndTheRunEndsAsWithoutIt) {
  testing_support::ScratchDirectory out;
  std::string output_with_host;
  std::vector<std::string> screen_with_host;
  {
    PtySession s(sectorsum());
    HostProcess host(SECTORSUM_HOST_EXE, host_args("none", s.pid(), out.path(), "2"));
    ASSERT_TRUE(host.wait_for_line("listening "));
    ASSERT_NO_FATAL_FAILURE(type_worked_example(s));
    ASSERT_TRUE(s.wait_exit(std::chrono::seconds(10)));
    EXPECT_EQ(s.exit_code(), 0);
    ASSERT_TRUE(host.wait_exit());
    EXPECT_EQ(host.exit_code(), 2);  // timed out without a screen
    const std::string pid = std::to_string(s.pid());
    const std::vector<std::string> queries = lines_starting(host, "query ", s.pid());
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[0].rfind("query 0xc333 first=" + pid + " ", 0), 0u) << queries[0];
    EXPECT_EQ(queries[1].rfind("query 0xc336 first=" + pid + " ", 0), 0u) << queries[1];
    EXPECT_TRUE(lines_starting(host, "screen ", s.pid()).empty());
    output_with_host = s.output();
    screen_with_host = s.rows();
  }
  EXPECT_FALSE(std::ifstream(out / "screen-1.txt").good());

  // Without a host of its own, the terminal sees the same run.
  PtySession alone(sectorsum());
  ASSERT_NO_FATAL_FAILURE(type_worked_example(alone));
  ASSERT_TRUE(alone.wait_exit(std::chrono::seconds(10)));
  EXPECT_EQ(alone.exit_code(), 0);
  EXPECT_EQ(alone.output(), output_with_host);
  EXPECT_EQ(alone.rows(), screen_with_host);
}

// A host that accepts connections but never answers: each query waits for it
// only up to the time limit.
TEST(HandoffEndToEndTest, AHungHostDelaysTheEndOnlyByTheTimeLimit) {
  platform::RendezvousPath directory;
  ASSERT_TRUE(platform::rendezvous_directory(directory));
  ASSERT_TRUE(platform::create_rendezvous_directory(directory.text));
  platform::RendezvousPath path;
  ASSERT_TRUE(platform::host_socket_path(directory.text, 0xfff00000u, path));
  const int hung = testing_support::listen_at(path.text, 8);

  PtySession s(sectorsum());
  type_worked_example(s);
  const auto typed = Clock::now();
  const bool ended = s.wait_exit(std::chrono::seconds(10));
  const auto elapsed = Clock::now() - typed;
  ::close(hung);
  ::unlink(path.text);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ASSERT_TRUE(ended);
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_LT(elapsed, std::chrono::seconds(5));
}

// A run that stops with a run-time error offers its screen too, the report
// on it, and keeps its exit code.
TEST(HandoffEndToEndTest, ARunEndedByARunTimeErrorOffersTheScreenWithTheReport) {
  testing_support::ScratchDirectory out;
  PtySession s(sectorsum());
  HostProcess host(SECTORSUM_HOST_EXE, host_args("first", s.pid(), out.path()));
  ASSERT_TRUE(host.wait_for_line("listening "));
  ASSERT_TRUE(s.wait_for_prompt(kOrderPrompt));
  s.send("x\r");
  ASSERT_TRUE(s.wait_exit(std::chrono::seconds(10)));
  EXPECT_EQ(s.exit_code(), 106);
  ASSERT_TRUE(host.wait_exit());
  EXPECT_EQ(host.exit_code(), 0);
  const auto rows = lines_of(read_file(out / "screen-1.txt"));
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], "Vvedite koli4estvo strok i stolbcov - x");
  EXPECT_EQ(rows[1].rfind("Runtime error 106 at $", 0), 0u) << rows[1];
  expect_host_got_the_terminal_screen(out, s);
}

}  // namespace
