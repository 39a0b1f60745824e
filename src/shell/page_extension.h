#pragma once

#include <string>

namespace quorvi::shell {

// Where this run's web processes load the page extension from, or why there
// is no such place.
struct PageExtensionPlace {
  std::string folder;  // empty: no place would take it
  // The places tried before the one taken (or all of them), each with its
  // cause, as one line for standard error; empty when the first one took it.
  std::string passed_over;
};

// The page extension travels inside the executable, so an update that
// replaces the executable replaces it too. As the window is made it is
// written to a folder of the user's own named by a hash of its content: a
// folder holds only the extension of the build that wrote it, and a file
// found there with other bytes is written anew. The first place that takes
// it is used: the cache folder, beside the web view's cache, then the
// runtime folder, then a folder of the user's own in the temporary folder.
// A place takes it when the folder can be made or is there, the file can be
// written or is there, and the library loads from it (a noexec mount, for
// one, refuses that). The running program holds a shared lock on its folder
// until it ends, so that a web process started again after a crash still
// finds it; a start removes only the folders of other builds that nobody
// holds. With no place the page is answered on the plain script message
// reply (bridge_script.h), which is slower but the same to the page.
// Called when the main window is made, so a start that fails before (no
// display) has written nothing.
PageExtensionPlace place_page_extension();

}  // namespace quorvi::shell
