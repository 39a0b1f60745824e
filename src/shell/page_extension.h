#pragma once

#include <string>

namespace quorvi::shell {

// The page extension travels inside the executable, so an update that
// replaces the executable replaces it too. As the window is made it is
// written to a folder of the user's own in the cache folder, beside the web
// view's cache, named by a hash of its content: a folder holds only the
// extension of the build that wrote it, and a file found there with other
// bytes is written anew. The folders other builds left beside it are
// removed. Gives the folder, from which the web process loads it; throws
// std::runtime_error with the cause when it cannot be written.
// Called when the main window is made, so a start that fails before (no
// display) has written nothing.
std::string write_page_extension();

}  // namespace quorvi::shell
