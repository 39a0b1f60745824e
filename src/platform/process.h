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

}  // namespace quorvi::platform
