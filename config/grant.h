#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quorvi::config {

// The page may call the shell's own services only as far as this grant
// allows; the program's own commands (no "plugin:" prefix) are never checked.
// Every entry is granted to the window labelled "main" and no other.

struct GrantEntry {
  std::string_view command;  // "plugin:" + service + "|" + command
  std::string_view window;   // the one window pattern the entry is granted to
};

// The resolved grant: exactly the platform commands this shell provides and
// the page may use. plugin:opener|open_path may open any path (its scope is
// every path), so it needs no check beyond the grant. Window setters, creating windows and exiting
// the process are deliberately absent.
std::span<const GrantEntry> granted_platform_commands();

bool is_platform_command(std::string_view name);

// Throws quorvi::Error "Command NAME not allowed by ACL" unless the command is
// granted to the calling window.
void check_platform_call(std::string_view command, std::string_view window_label);

// The opener's scope: only mailto, tel, http and https URLs. Throws
// quorvi::Error "Not allowed to open url URL" otherwise.
void check_open_url(std::string_view url);

std::string acl_refusal_text(std::string_view command);

}  // namespace quorvi::config
