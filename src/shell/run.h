#pragma once

namespace quorvi::shell {

// The program: registers the services, installs the command dispatch, builds
// the application context and runs the window until it closes. Gives the
// process's exit code: 0 when the window closed, 101 when start-up failed.
// Arguments are ignored, except "--automation", which lets WebDriver drive
// the window (tests only).
int run(int argc, char** argv);

}  // namespace quorvi::shell
