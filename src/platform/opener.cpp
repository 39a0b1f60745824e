#include "platform/opener.h"

#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/process.h"

namespace quorvi::platform {

namespace {

// The most characters of an opener's reason an answer quotes: a clause,
// beside the sentence and the file's path around it.
constexpr std::size_t kReasonCharacters = 100;

constexpr std::string_view kSpace = " \t\r\n";
// What is left around a path taken out of a sentence: quotes, the colon
// after it, the space between.
constexpr std::string_view kLeftOver[] = {" ", "\t",     ":",      "'",      "\"",
                                          "`", "\u2018", "\u2019", "\u201C", "\u201D"};

// The length of the leftover that ends `text` at `end`, or 0.
std::size_t leftover_before(std::string_view text, std::size_t end) {
  for (std::string_view mark : kLeftOver) {
    if (text.substr(0, end).ends_with(mark)) return mark.size();
  }
  return 0;
}

// The length of the leftover that starts `text` at `begin`, or 0.
std::size_t leftover_after(std::string_view text, std::size_t begin) {
  for (std::string_view mark : kLeftOver) {
    if (text.substr(begin).starts_with(mark)) return mark.size();
  }
  return 0;
}

std::string_view first_line(std::string_view words) {
  std::size_t start = words.find_first_not_of(kSpace);
  if (start == std::string_view::npos) return {};
  std::string_view line = words.substr(start);
  line = line.substr(0, line.find_first_of("\r\n"));
  return line.substr(0, line.find_last_not_of(kSpace) + 1);
}

bool is_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '/';
}

// "gio: ", "/usr/bin/xdg-open: 882: ": the names a tool puts before its words.
std::string_view without_leading_names(std::string_view line) {
  while (true) {
    std::size_t i = 0;
    while (i < line.size() && is_name_character(line[i])) ++i;
    if (i == 0 || i + 1 >= line.size() || line[i] != ':' || line[i + 1] != ' ') return line;
    line.remove_prefix(i + 2);
  }
}

// Takes every `needle` out of `text` with the quotes and separators right
// around it; inside the text one blank stays in its place.
void take_out(std::string& text, std::string_view needle) {
  if (needle.empty()) return;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle)) {
    std::size_t begin = at;
    std::size_t end = at + needle.size();
    while (std::size_t n = leftover_before(text, begin)) begin -= n;
    while (std::size_t n = leftover_after(text, end)) end += n;
    const bool inside = begin > 0 && end < text.size();
    text.replace(begin, end - begin, inside ? " " : "");
  }
}

// Every file:// address in the text (an opener writes the path as one,
// with its characters escaped): each runs to the next blank.
void take_out_addresses(std::string& text) {
  for (std::size_t at = text.find("file://"); at != std::string::npos; at = text.find("file://")) {
    std::size_t end = text.find_first_of(" \t", at);
    if (end == std::string::npos) end = text.size();
    while (std::size_t n = leftover_before(text, end)) end -= n;
    take_out(text, text.substr(at, end - at));
  }
}

std::string cut(std::string text) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;  // inside a character
    if (characters++ == kReasonCharacters) {
      text.resize(i);
      text.erase(text.find_last_not_of(kSpace) + 1);
      return text + "\u2026";
    }
  }
  return text;
}

}  // namespace

std::string opener_reason(std::string_view words, const std::string& path) {
  std::string text(without_leading_names(first_line(words)));
  take_out_addresses(text);
  take_out(text, path);
  // Quotes at the ends belong to the words (‘application/pdf’); only
  // blanks, colons and a closing full stop are trimmed.
  const std::size_t begin = text.find_first_not_of(" \t:");
  if (begin == std::string::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t:.") + 1;
  text = text.substr(begin, end - begin);
  if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return cut(std::move(text));
}

void open_with_default_app(const std::filesystem::path& file) {
  const std::string path = file.string();
  struct Opener {
    const char* program;
    std::vector<std::string> args;
  };
  const Opener openers[] = {{"gio", {"open", path}}, {"xdg-open", {path}}};

  std::string start_failure;
  for (const Opener& opener : openers) {
    ProcessEnd end;
    try {
      end = run_process_keeping_errors(opener.program, opener.args);
    } catch (const Error& e) {
      start_failure = e.what();
      continue;  // not installed: the next one is asked
    }
    if (end.exit_code == 0) return;
    report_to_standard_error(opener.program, path, end);
    std::string reason = opener_reason(end.error_output, path);
    if (reason.empty()) {
      reason =
          std::string(opener.program) + " ended with exit code " + std::to_string(end.exit_code);
    }
    throw Error(reason);
  }
  throw Error("neither gio nor xdg-open could be started: " + start_failure);
}

}  // namespace quorvi::platform
