#include "platform/opener.h"

#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/process.h"

namespace quorvi::platform {

namespace {

// The most characters of an opener's own words an answer quotes: room for
// one line of reason after the file's path.
constexpr std::size_t kQuotedCharacters = 200;

constexpr std::string_view kSpace = " \t\r\n";

// The first line of what an opener wrote that holds anything, without the
// space around it, cut after kQuotedCharacters characters (never inside
// one; "…" marks the cut). Empty when it wrote nothing but space.
std::string first_line(std::string_view words) {
  std::size_t start = words.find_first_not_of(kSpace);
  if (start == std::string_view::npos) return {};
  std::string_view line = words.substr(start);
  line = line.substr(0, line.find_first_of("\r\n"));
  line = line.substr(0, line.find_last_not_of(kSpace) + 1);
  std::size_t characters = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if ((byte & 0xC0) == 0x80) continue;  // inside a character
    if (characters++ == kQuotedCharacters) return std::string(line.substr(0, i)) + "\u2026";
  }
  return std::string(line);
}

}  // namespace

void open_with_default_app(const std::filesystem::path& file) {
  const std::string path = file.string();
  struct Opener {
    const char* program;
    std::vector<std::string> args;
  };
  const Opener openers[] = {{"gio", {"open", path}}, {"xdg-open", {path}}};

  // The desktop's own opener, tried first, says in one line why it failed;
  // the fallback's words are often those of a helper it ran in turn (a
  // browser's start script and its sandbox).
  std::string said;
  std::string silent_failure;  // when none of them said anything
  std::string start_failure;
  bool started = false;
  for (const Opener& opener : openers) {
    ProcessEnd end;
    try {
      end = run_process_keeping_errors(opener.program, opener.args);
    } catch (const Error& e) {
      start_failure = e.what();
      continue;
    }
    started = true;
    if (end.exit_code == 0) return;
    report_to_standard_error(opener.program, path, end);
    if (!said.empty()) continue;
    if (std::string line = first_line(end.error_output); !line.empty()) {
      said = "Could not open " + path + ": " + line;
    } else if (silent_failure.empty()) {
      silent_failure = "Could not open " + path + ": " + opener.program + " ended with exit code " +
                       std::to_string(end.exit_code);
    }
  }
  if (!started) {
    throw Error("Could not open " + path +
                ": no program to open files is installed (gio, xdg-open): " + start_failure);
  }
  throw Error(said.empty() ? silent_failure : said);
}

}  // namespace quorvi::platform
