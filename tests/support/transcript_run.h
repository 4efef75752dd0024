// A run with no terminal at all: the exercise's input on a pipe, its
// standard output to a file, in a session of its own without a controlling
// terminal, standard error to /dev/null. What the file then holds is the
// run's transcript; the worked example's is below.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace testing_support {

struct TranscriptRun {
  int exit_code = -1;  // -1 when the run did not end by itself in time
  std::string output;
};

// `program` with `args`; `env` adds to the test's environment.
TranscriptRun run_without_terminal(const std::string& program, const std::vector<std::string>& args,
                                   const std::vector<std::string>& env, const std::string& input,
                                   std::chrono::milliseconds timeout);

// The worked example of order 3 typed line by line, and its transcript's
// lines: the line end before the cleared window and the two the matrix
// display begins with stand one after the other.
extern const std::string kWorkedExampleInput;
const std::vector<std::string>& worked_example_transcript();

// The lines joined, each ended by `line_end`.
std::string joined_lines(const std::vector<std::string>& lines, const std::string& line_end);

}  // namespace testing_support
