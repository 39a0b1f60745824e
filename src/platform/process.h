#pragma once

#include <string>
#include <vector>

namespace quorvi::platform {

// Starts `program`, looked up on PATH, with exactly `args` as its arguments:
// an argument vector, never a shell, so no character of an argument has a
// meaning of its own. Its standard input, output and error are the null
// device (the program runs unseen, like a process without a console window).
// Waits until it ends and gives its exit status; a program ended by a signal
// gives 128 + the signal number. Throws quorvi::Error with the system's text
// when the program cannot be started (for example when it is not installed).
int run_process(const std::string& program, const std::vector<std::string>& args);

// How a program started by run_process_keeping_errors ended.
struct ProcessEnd {
  int exit_code = 0;
  // What it wrote to its standard error (up to 4 KiB), as it wrote it.
  std::string error_output;
};

// As run_process, but keeps the program's standard error, whose text tells
// why it failed. What a program it started in turn writes after it ended is
// not waited for (an opener hands the file to a viewer and returns).
ProcessEnd run_process_keeping_errors(const std::string& program,
                                      const std::vector<std::string>& args);

// Writes to the program's own standard error that `program`, started on
// `subject`, ended with `end`'s exit code, and all it wrote: the answer to
// the user quotes one line of it at most.
void report_to_standard_error(const std::string& program, const std::string& subject,
                              const ProcessEnd& end);

}  // namespace quorvi::platform
