#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/asset_table.h"
#include "shell/shell.h"

// The jobs of the main window, one file each; window.cpp puts them together.
namespace quorvi::shell {

// What the window's signal handlers are given.
struct WindowState {
  Shell* shell;
  WebKitWebView* view = nullptr;
  bool automation = false;
  // Where the page extension was placed (page_extension.h); empty when no
  // place took it.
  std::string page_extension_dir;
  // Whether standard error has been told why answers go on the script
  // message's reply: once a run.
  bool reply_road_told = false;
};

// The app:// scheme: the embedded page (asset_scheme.cpp).
void on_asset_request(WebKitURISchemeRequest* request, gpointer state);

// The bridge's messages: one call each, answered exactly once, by the page
// extension or on the message's own reply as the message asks; unreadable
// ones refused (bridge_messages.cpp).
gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer state);

// Navigation policy: the view stays on our origin (navigation.cpp).
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer);
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer);

// WebDriver's sessions, tests only (automation.cpp).
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer state);

// The update server's certificate, test builds only (test_certificate.cpp).
void trust_test_certificate(WebKitWebContext* context);

// The window's icons from the embedded ones (icons.cpp).
void set_icons(GtkWindow* window, const AssetTable& icons);

}  // namespace quorvi::shell
