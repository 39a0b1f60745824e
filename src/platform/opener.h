#pragma once

#include <filesystem>

namespace quorvi::platform {

// Opens a file with the desktop's default application for its type, naming
// no application: `gio open` (it hands the file to the application and
// returns at once), and when that is missing or fails, `xdg-open`. Both are
// started with an argument vector. Throws quorvi::Error when neither opened
// the file: the text the last failing opener wrote to its standard error
// (an earlier one's when it said nothing), else which opener failed how.
void open_with_default_app(const std::filesystem::path& file);

}  // namespace quorvi::platform
