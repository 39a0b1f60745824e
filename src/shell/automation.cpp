/*
 * Sets up a WebKit automation session when one starts: the session is given the product's name and
 * version, and its requests for a new view get the window's existing view.
 */
#include <string>

#include "config/app_config.h"
#include "shell/window_parts.h"

namespace quorvi::shell {

namespace {

// No view is created: the session always drives the one view of this window state.
WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<WindowState*>(data)->view;
}

}  // namespace

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(config::kProductName).c_str());
  webkit_application_info_set_version(info, config::kVersionMajor, config::kVersionMinor,
                                      config::kVersionPatch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

}  // namespace quorvi::shell
