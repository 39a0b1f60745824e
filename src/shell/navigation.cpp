#include <cstring>
#include <string>

#include "config/app_config.h"
#include "config/grant.h"
#include "shell/window_parts.h"

namespace quorvi::shell {

namespace {

bool is_own_origin(const char* uri) {
  const std::string prefix = std::string(config::kAssetOrigin) + "/";
  return uri != nullptr && (std::strncmp(uri, prefix.c_str(), prefix.size()) == 0 ||
                            std::strcmp(uri, std::string(config::kAssetOrigin).c_str()) == 0);
}

bool is_frame_content(const char* uri) {
  return uri != nullptr &&
         (g_str_has_prefix(uri, "blob:") || g_str_has_prefix(uri, "data:") ||
          std::strcmp(uri, "about:blank") == 0 || std::strcmp(uri, "about:srcdoc") == 0);
}

// A link the user clicked that leads away from the page opens in the default
// application, as far as the opener's scope allows; the view itself never
// leaves our origin.
void open_clicked_link(WebKitNavigationAction* action, const char* uri) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
      !webkit_navigation_action_is_user_gesture(action)) {
    return;
  }
  try {
    config::check_open_url(uri);
  } catch (const std::exception&) {
    return;
  }
  g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // default handling
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    open_clicked_link(action, uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // PDF previews are blob: or data: documents shown in a frame of the page.
  // The UI process cannot tell frames apart here; either kind of document
  // can only have been made by the page itself.
  if (is_own_origin(uri) || is_frame_content(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  open_clicked_link(action, uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// A page whose web process died would leave a blank window: it is loaded
// again. Every command has committed before it answered, so nothing is lost.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const std::string start =
      std::string(config::kAssetOrigin) + std::string(config::kMainWindow.start_page);
  webkit_web_view_load_uri(view, start.c_str());
}

}  // namespace quorvi::shell
