#pragma once

#include "shell/shell.h"

namespace quorvi::shell {

// Creates the main window and its web view from the configuration and loads
// the start page from the embedded assets. Throws std::runtime_error with the
// cause when either cannot be made.
void create_main_window(Shell& shell, bool automation);

}  // namespace quorvi::shell
