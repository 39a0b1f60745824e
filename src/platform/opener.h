#pragma once

#include <filesystem>

namespace quorvi::platform {

// Opens a file with the desktop's default application for its type, naming
// no application: `gio open` where GLib's tool is installed (it hands the file
// to the application and returns at once), else `xdg-open`. Both are started
// with an argument vector. Throws quorvi::Error with the opener's text when
// neither can be started or the one started reports a failure.
void open_with_default_app(const std::filesystem::path& file);

}  // namespace quorvi::platform
