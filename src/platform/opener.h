#pragma once

#include <filesystem>
#include <string>

namespace quorvi::platform {

// Opens a file with the desktop's default application for its type, naming
// no application: `gio open`, which hands the file to the application and
// returns at once. Only where gio is not installed is `xdg-open` asked: when
// gio ran and failed, the desktop's database of applications has none for
// the file, and xdg-open's further road on a desktop it does not know (every
// web browser in turn, each start up to a second, a started one waited for
// until its window closes) would only keep the window waiting. Both are
// started with an argument vector. Throws quorvi::Error when the file was
// not opened, its text the opener's reason in one short clause: the first
// line that says anything of what it wrote to its standard error, without
// the program's name and the file's path or address (at most 100
// characters), else which opener failed how. Everything a failing opener
// wrote goes to the program's own standard error.
void open_with_default_app(const std::filesystem::path& file);

// The first line that says anything of an opener's words about `path`,
// cut to a clause: the leading "program:" names, the path and its file://
// address (quoted or not) and the separators they leave are taken out, a
// capital that only starts the sentence is lowered, and the rest is cut
// after 100 characters ("…" marks the cut). Empty when nothing is left.
std::string opener_reason(std::string_view words, const std::string& path);

}  // namespace quorvi::platform
