#pragma once

#include <filesystem>

namespace quorvi::platform {

// Opens a file with the desktop's default application for its type, naming
// no application: `gio open` (it hands the file to the application and
// returns at once), and when that is missing or fails, `xdg-open`. Both are
// started with an argument vector. Throws quorvi::Error when neither opened
// the file: one sentence naming the file, with the first line of what the
// first opener that said anything wrote to its standard error (at most 200
// characters of it), else which opener failed how. Everything a failing
// opener wrote goes to the program's own standard error.
void open_with_default_app(const std::filesystem::path& file);

}  // namespace quorvi::platform
