/*
 * Runs a program with its input on a pipe and its output in files, and builds the transcript
 * expected of the worked example. The child gets a session of its own, and the parent writes the
 * whole input, closes the pipe and polls until the child ends or the time is up. Only after the
 * child has ended are the files read, searched for a sanitizer's report and, for standard output,
 * handed back.
 */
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
#include "tests/support/child_process.h"
#include "tests/support/exercise_dialogue.h"
#include "tests/support/sanitizer_report.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/target_program.h"

namespace testing_support {

// The order, the nine elements row by row, and an empty line for the final wait.
const std::string kWorkedExampleInput = "3\n1\n2.4\n3\n4\n5\n6\n7\n8.4\n9\n\n";

const std::vector<std::string>& worked_example_transcript() {
  // Each prompt with the line read for it, the blank line that ends the
  // dialogue, the final window's rows, and the line the final wait's Enter
  // leaves.
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> all = {std::string(kOrderPrompt) + "3"};
    const std::vector<std::string>& elements = worked_example_elements();
    // Turns the running index into a row and a column, both from 1: k = 5 is row 2, column 3.
    for (std::size_t k = 0; k < elements.size(); ++k)
      all.push_back(element_prompt(static_cast<int>(k / 3) + 1, static_cast<int>(k % 3) + 1) +
                    elements[k]);
    all.push_back("");
    const std::vector<std::string>& rows = worked_example_final_rows();
    all.insert(all.end(), rows.begin(), rows.end());
    all.push_back("");
    return all;
  }();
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
  // Removed with its files on return, so the output has to be read into the result before that.
  ScratchDirectory scratch;
  const std::string out_path = scratch / "out.txt";
  // Standard error is kept only to be searched for a sanitizer's report: the
  // program writes nothing there of its own.
  const std::string err_path = scratch / "err.txt";
  int in[2];
  // Close-on-exec keeps the program from inheriting the pipe's write end, with which it would
  // never see the end of its input. The copy dup2 makes for standard input does not carry the
  // flag.
  if (pipe2(in, O_CLOEXEC) != 0) return {};
  std::vector<std::string> argv_strings = program_command(program);
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<std::string> env_strings = environment_with(env);
  std::vector<char*> argv = exec_array(argv_strings);
  std::vector<char*> envp = exec_array(env_strings);
  // Taken before the fork, since the child could no longer learn it from getppid once the test had
  // ended.
  const pid_t test = getpid();
  const pid_t child = fork();
  if (child == 0) {
    end_with_parent(test);
    setsid();
    dup2(in[0], STDIN_FILENO);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails; _exit leaves the test's own exit handlers and buffered
    // output alone in the child.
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
      // The killed child is still waited for, so that no zombie stays. The result keeps exit code
      // -1 and empty output.
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A program ended by a signal has no exit code and keeps -1, but its output is still read.
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  std::ifstream file(out_path, std::ios::binary);
  run.output.assign(std::istreambuf_iterator<char>(file), {});
  std::ifstream errors(err_path, std::ios::binary);
  const std::string error_output(std::istreambuf_iterator<char>(errors), {});
  fail_on_sanitizer_report(error_output + run.output, program);
  return run;
}

}  // namespace testing_support
