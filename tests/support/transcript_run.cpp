#include "tests/support/transcript_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/linux/process/write_all.h"
#include "tests/support/child_environment.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/target_program.h"

namespace testing_support {

const std::string kWorkedExampleInput = "3\n1\n2.4\n3\n4\n5\n6\n7\n8.4\n9\n\n";

const std::vector<std::string>& worked_example_transcript() {
  static const std::vector<std::string> lines = {
      "Vvedite koli4estvo strok i stolbcov - 3",
      "A[1, 1] = ? 1",
      "A[1, 2] = ? 2.4",
      "A[1, 3] = ? 3",
      "A[2, 1] = ? 4",
      "A[2, 2] = ? 5",
      "A[2, 3] = ? 6",
      "A[3, 1] = ? 7",
      "A[3, 2] = ? 8.4",
      "A[3, 3] = ? 9",
      "",
      "",
      "",
      "      MATRICA",
      "",
      "    1    2    3",
      "    4    5    6",
      "    7    8    9",
      "",
      "Summa elementov lezhashih vyshe i nizhe perese4enija",
      "glavnoj i pobo4noj diagonalej  =   11",
      "",
  };
  return lines;
}

std::string joined_lines(const std::vector<std::string>& lines, const std::string& line_end) {
  std::string text;
  for (const std::string& line : lines) text += line + line_end;
  return text;
}

TranscriptRun run_without_terminal(const std::string& program, const std::vector<std::string>& args,
                                   const std::vector<std::string>& env, const std::string& input,
                                   std::chrono::milliseconds timeout) {
  ScratchDirectory scratch;
  const std::string out_path = scratch / "out.txt";
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) return {};
  std::vector<std::string> argv_strings = program_command(program);
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<std::string> env_strings = environment_with(env);
  std::vector<char*> argv = exec_array(argv_strings);
  std::vector<char*> envp = exec_array(env_strings);
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    dup2(in[0], STDIN_FILENO);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  platform::write_all(in[1], input.data(), input.size());
  close(in[1]);
  TranscriptRun run;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  std::ifstream file(out_path, std::ios::binary);
  run.output.assign(std::istreambuf_iterator<char>(file), {});
  return run;
}

}  // namespace testing_support
