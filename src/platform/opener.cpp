#include "platform/opener.h"

#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/process.h"

namespace quorvi::platform {

namespace {

std::string trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

}  // namespace

void open_with_default_app(const std::filesystem::path& file) {
  const std::string path = file.string();
  struct Opener {
    const char* program;
    std::vector<std::string> args;
  };
  const Opener openers[] = {{"gio", {"open", path}}, {"xdg-open", {path}}};

  std::string said;            // the latest opener's own words of why it failed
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
    if (std::string text = trimmed(end.error_output); !text.empty()) {
      said = std::move(text);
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
