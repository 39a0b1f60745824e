/*
 * Tests the grant checks for platform calls and the URL opener. check_platform_call either returns
 * or throws Error "Command <name> not allowed by ACL". is_platform_command decides which command
 * names go through that check at all, and granted_platform_commands is the list each grant entry
 * comes from. check_open_url throws "Not allowed to open url <url>". Each table builds its
 * expected refusal from the row's own input, so the exact text is compared and not just pass or
 * fail.
 */
#include "config/grant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"

namespace quorvi::config {
namespace {

// Turns the throwing check into one comparable string: empty when the call passes, otherwise the
// Error's text.
std::string refusal(std::string_view command, std::string_view window) {
  try {
    check_platform_call(command, window);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// Matching is exact on command and window alike. A changed letter case, a trailing space or a
// missing "|service" part is refused. Any window but "main" is refused, including "Main" and the
// empty name.
TEST(PermissionGrant, AllowsTheListedServicesToTheMainWindowOnly) {
  struct Row {
    std::string command;
    std::string window;
    bool allowed;
  };
  const std::vector<Row> rows = {
      {"plugin:app|version", "main", true},
      {"plugin:app|name", "main", true},
      {"plugin:dialog|open", "main", true},
      {"plugin:dialog|save", "main", true},
      {"plugin:dialog|message", "main", true},
      {"plugin:opener|open_path", "main", true},
      {"plugin:opener|open_url", "main", true},
      {"plugin:process|restart", "main", true},
      {"plugin:updater|check", "main", true},
      {"plugin:updater|download_and_install", "main", true},
      {"plugin:resources|close", "main", true},
      {"plugin:window|title", "main", true},  // read-only queries are allowed
      // Exiting, window setters and new windows are not granted.
      {"plugin:process|exit", "main", false},
      {"plugin:window|set_title", "main", false},
      {"plugin:window|set_size", "main", false},
      {"plugin:window|set_position", "main", false},
      {"plugin:window|close", "main", false},
      {"plugin:window|destroy", "main", false},
      {"plugin:webview|create_webview_window", "main", false},
      {"plugin:shell|execute", "main", false},
      {"plugin:fs|read_file", "main", false},
      // Names are exact.
      {"plugin:app|Version", "main", false},
      {"plugin:APP|version", "main", false},
      {"plugin:app|version ", "main", false},
      {"plugin:app", "main", false},
      // Another window gets nothing.
      {"plugin:app|version", "other", false},
      {"plugin:dialog|open", "Main", false},
      {"plugin:dialog|open", "", false},
  };
  for (const Row& row : rows) {
    const std::string text = refusal(row.command, row.window);
    if (row.allowed) {
      EXPECT_EQ(text, "") << row.command << " from " << row.window;
    } else {
      // Worked example: the row for plugin:process|exit expects "Command plugin:process|exit not
      // allowed by ACL", with the command copied verbatim.
      EXPECT_EQ(text, "Command " + row.command + " not allowed by ACL")
          << row.command << " from " << row.window;
    }
  }
}

// The "plugin:" prefix must start at the first character and is case-sensitive. The bare prefix
// still counts, while a leading space or a capital P makes a name the program's own.
TEST(PermissionGrant, OnlyPluginNamesArePlatformCommands) {
  EXPECT_TRUE(is_platform_command("plugin:app|version"));
  EXPECT_TRUE(is_platform_command("plugin:"));
  // The program's own commands are never checked, whatever they look like.
  EXPECT_FALSE(is_platform_command("get_stats"));
  EXPECT_FALSE(is_platform_command("Plugin:app|version"));
  EXPECT_FALSE(is_platform_command(" plugin:app|version"));
}

// Checks the shape of the grant list: each entry is a service command of the form
// "plugin:<service>|<command>" and is bound to window "main".
TEST(PermissionGrant, EveryEntryNamesAServiceCommandForTheMainWindow) {
  for (const GrantEntry& entry : granted_platform_commands()) {
    EXPECT_TRUE(entry.command.starts_with("plugin:")) << entry.command;
    EXPECT_NE(entry.command.find('|'), std::string_view::npos) << entry.command;
    EXPECT_EQ(entry.window, "main") << entry.command;
  }
}

TEST(OpenerScope, OpensOnlyMailTelAndWebUrls) {
  struct Row {
    std::string url;
    bool allowed;
  };
  const std::vector<Row> rows = {
      {"mailto:office@example.com", true},
      {"tel:+911234567890", true},
      {"http://example.com/", true},
      {"https://example.com/path?q=1#f", true},
      {"HTTPS://example.com/", true},  // schemes are case-insensitive
      {"Mailto:office@example.com", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<p>x</p>", false},
      {"ftp://example.com/", false},
      {"app://localhost/index.html", false},
      {"https:example.com", false},  // not "https://"
      {"example.com", false},
      {"/home/user/receipt.pdf", false},
      {" https://example.com/", false},
      {"https://example.com/\nfile:///etc/passwd", false},
      {"", false},
  };
  for (const Row& row : rows) {
    std::string text;
    try {
      check_open_url(row.url);
    } catch (const Error& e) {
      text = e.what();
    }
    // An allowed URL must leave the text empty, and a refused one must produce the message with
    // the URL appended unchanged.
    EXPECT_EQ(text, row.allowed ? "" : "Not allowed to open url " + row.url) << row.url;
  }
}

}  // namespace
}  // namespace quorvi::config
