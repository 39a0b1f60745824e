/*
 * Decides which platform commands the page may call and which URLs the opener may open. A fixed
 * table of command and window-label pairs is searched by exact string comparison, and any miss
 * throws the text built by acl_refusal_text. check_open_url first validates a URL and lowers its
 * scheme, then matches the result against a few star patterns with a recursive glob.
 */
#include "config/grant.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/error.h"

namespace quorvi::config {

namespace {

constexpr std::string_view kMain = "main";

// Every entry carries the label "main"; a call passes only when both command and label equal one
// entry exactly, so entry order does not matter.
constexpr std::array kGrant{
    // Read-only queries of the application and its window.
    GrantEntry{"plugin:app|version", kMain},
    GrantEntry{"plugin:app|name", kMain},
    GrantEntry{"plugin:app|identifier", kMain},
    GrantEntry{"plugin:window|title", kMain},
    GrantEntry{"plugin:window|inner_size", kMain},
    GrantEntry{"plugin:window|scale_factor", kMain},
    GrantEntry{"plugin:window|is_maximized", kMain},
    GrantEntry{"plugin:window|is_fullscreen", kMain},
    // Handles the page holds (an update found by a check).
    GrantEntry{"plugin:resources|close", kMain},
    GrantEntry{"plugin:dialog|open", kMain},
    GrantEntry{"plugin:dialog|save", kMain},
    GrantEntry{"plugin:dialog|message", kMain},
    GrantEntry{"plugin:opener|open_url", kMain},
    GrantEntry{"plugin:opener|open_path", kMain},
    GrantEntry{"plugin:opener|reveal_item_in_dir", kMain},
    GrantEntry{"plugin:process|restart", kMain},
    GrantEntry{"plugin:updater|check", kMain},
    GrantEntry{"plugin:updater|download", kMain},
    GrantEntry{"plugin:updater|install", kMain},
    GrantEntry{"plugin:updater|download_and_install", kMain},
};

// "*" matches any run of characters, everything else itself.
bool glob_match(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  // A star tries each length of the run it consumes, from zero up to all the remaining text: "*"
  // against "ab" fails at skips 0 and 1 and succeeds at skip 2, when both sides are empty.
  if (pattern.front() == '*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (glob_match(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  return !text.empty() && pattern.front() == text.front() &&
         glob_match(pattern.substr(1), text.substr(1));
}

// A URL's scheme is case-insensitive; it is compared in lower case, the rest
// as written. Text that has no valid scheme, or carries spaces or control
// characters, is no URL the opener will pass on.
bool normalise_url(std::string_view url, std::string& out) {
  const std::size_t colon = url.find(':');
  // The scheme is the text before the first colon; it must be nonempty, start with a letter and
  // hold only letters, digits, plus, minus or dot.
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  // Any space or control byte anywhere in the URL rejects it, scheme or not; bytes above 0x7f pass
  // this test.
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  out.assign(url);
  std::transform(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(colon), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return true;
}

}  // namespace

std::span<const GrantEntry> granted_platform_commands() {
  return kGrant;
}

bool is_platform_command(std::string_view name) {
  return name.starts_with("plugin:");
}

std::string acl_refusal_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

void check_platform_call(std::string_view command, std::string_view window_label) {
  for (const GrantEntry& entry : kGrant) {
    if (entry.command == command && entry.window == window_label) return;
  }
  throw Error(acl_refusal_text(command));
}

void check_open_url(std::string_view url) {
  static constexpr std::array<std::string_view, 4> kScope{"mailto:*", "tel:*", "http://*",
                                                          "https://*"};
  std::string normalised;
  // A URL that fails validation skips the pattern loop and reaches the same refusal as one that
  // matches no pattern.
  if (normalise_url(url, normalised)) {
    for (std::string_view pattern : kScope) {
      if (glob_match(pattern, normalised)) return;
    }
  }
  throw Error("Not allowed to open url " + std::string(url));
}

}  // namespace quorvi::config
