#include "shell/window.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "config/app_config.h"
#include "config/grant.h"
#include "shell/asset_server.h"
#include "shell/bridge_script.h"

namespace quorvi::shell {

namespace {

struct WindowState {
  Shell* shell;
  WebKitWebView* view = nullptr;
  bool automation = false;
};

// --- the app:// scheme -----------------------------------------------------

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  AssetResponse response;
  try {
    response = serve_asset(state->shell->context().assets, path != nullptr ? path : "",
                           config::kAssetOrigin);
  } catch (const std::exception& e) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, e.what());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new std::string(std::move(response.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
  webkit_uri_scheme_response_set_content_type(answer, response.content_type.c_str());
  // fetch() sees only what the headers carry, so the type goes there too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer, headers);
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// --- the bridge ------------------------------------------------------------

// The call number of a message too deeply nested to be read whole: the
// bridge script writes it first ({"id":N,...}), so the call can still be
// refused rather than left waiting.
long long leading_call_number(std::string_view text) {
  constexpr std::string_view kStart = R"({"id":)";
  if (!text.starts_with(kStart)) return 0;
  long long id = 0;
  for (std::size_t i = kStart.size(); i < text.size() && i < kStart.size() + 15; ++i) {
    if (text[i] < '0' || text[i] > '9') return text[i] == ',' ? id : 0;
    id = id * 10 + (text[i] - '0');
  }
  return 0;
}

void on_bridge_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  std::string name = "<unknown>";
  long long id = 0;
  CallBody body;
  bool readable = false;
  bool too_deep = false;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    try {
      Json message = parse_outside_json(text);
      if (message.is_object() && message.contains("id") && message["id"].is_number_integer()) {
        id = message["id"].get<long long>();
      }
      if (message.is_object() && message.contains("cmd") && message["cmd"].is_string()) {
        name = message["cmd"].get<std::string>();
        body.bytes_payload = message.value("bytes", false);
        if (auto args = message.find("args"); args != message.end()) {
          body.object = std::move(*args);
        }
        readable = true;
      }
    } catch (const JsonDepthError&) {
      too_deep = true;
      id = leading_call_number(text);
    } catch (const Json::exception&) {
    }
    g_free(text);
  }
  if (id <= 0) {
    g_warning("the bridge received a message without a call number: left unanswered");
    return;
  }
  auto call = std::make_shared<Call>(name, id, state->view, *state->shell,
                                     std::string(config::kMainWindow.label));
  if (too_deep) {
    call->fail("The bridge received a message nested deeper than " + std::to_string(kMaxJsonDepth) +
               " levels");
    return;
  }
  if (!readable) {
    call->fail("The bridge received a message that is not a command call");
    return;
  }
  state->shell->handle_call(name, body, call);
}

// --- the page extension ------------------------------------------------------

void on_initialize_web_extensions(WebKitWebContext* context, gpointer data) {
  const std::string& dir = static_cast<WindowState*>(data)->shell->options().page_extension_dir;
  webkit_web_context_set_web_extensions_directory(context, dir.c_str());
}

// --- navigation ------------------------------------------------------------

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

// --- automation (tests only) -----------------------------------------------

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<WindowState*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(config::kProductName).c_str());
  webkit_application_info_set_version(info, config::kVersionMajor, config::kVersionMinor,
                                      config::kVersionPatch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

// --- the update server's certificate (test builds only) --------------------

// The page fetches the update manifest itself; a test build's own server
// certificate is allowed for the endpoint's host, nothing else changes.
void trust_test_certificate(WebKitWebContext* context) {
  const config::UpdaterConfig& updater = config::updater_config();
  if (updater.test_ca.empty()) return;
  GError* error = nullptr;
  GTlsCertificate* certificate =
      g_tls_certificate_new_from_file(std::string(updater.test_ca).c_str(), &error);
  GUri* uri = g_uri_parse(std::string(updater.endpoint).c_str(), G_URI_FLAGS_NONE, nullptr);
  if (certificate != nullptr && uri != nullptr && g_uri_get_host(uri) != nullptr) {
    webkit_web_context_allow_tls_certificate_for_host(context, certificate, g_uri_get_host(uri));
  } else {
    g_warning("the update server's test certificate is unusable: %s",
              error != nullptr ? error->message : "no host in the endpoint");
  }
  if (uri != nullptr) g_uri_unref(uri);
  if (certificate != nullptr) g_object_unref(certificate);
  if (error != nullptr) g_error_free(error);
}

// --- window ----------------------------------------------------------------

void set_icons(GtkWindow* window, const AssetTable& icons) {
  GList* list = nullptr;
  for (const Asset& icon : icons.entries()) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(icon.stored.data()),
                                icon.stored.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
        list = g_list_append(list, g_object_ref(pixbuf));
      }
    } else {
      gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
  }
  gtk_window_set_icon_list(window, list);
  g_list_free_full(list, g_object_unref);
}

void on_window_destroyed(GtkWidget*, gpointer data) {
  static_cast<WindowState*>(data)->shell->detach_window();
}

std::string web_data_dir(const char* base) {
  return std::string(base) + "/quorvi/webview";
}

}  // namespace

void create_main_window(Shell& shell, bool automation) {
  const config::WindowConfig& config = *shell.context().window;
  auto* state = new WindowState{&shell, nullptr, automation};

  // The web view keeps its own data (the page's local storage among it) in a
  // folder of its own, apart from the records' folder, which only the first
  // command that needs the database creates.
  const std::string data_dir = web_data_dir(g_get_user_data_dir());
  const std::string cache_dir = web_data_dir(g_get_user_cache_dir());
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  if (context == nullptr) throw std::runtime_error("cannot create the web view's context");

  const std::string scheme(config::kAssetScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_asset_request, state, nullptr);
  trust_test_certificate(context);
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(on_initialize_web_extensions),
                   state);
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), state);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(content, "script-message-received::quorvi", G_CALLBACK(on_bridge_message),
                   state);
  if (!webkit_user_content_manager_register_script_message_handler(content, kBridgeHandlerName)) {
    throw std::runtime_error("cannot register the command bridge");
  }

  GtkWidget* view_widget = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                   "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(context);
  if (view_widget == nullptr) throw std::runtime_error("cannot create the web view");
  WebKitWebView* view = WEBKIT_WEB_VIEW(view_widget);
  state->view = view;
  // Scrolls by the keys and the wheel land at once: an animated scroll stops
  // as soon as the page's height changes under it, and a long list's height
  // changes as the lines scrolled into view are measured.
  webkit_settings_set_enable_smooth_scrolling(webkit_web_view_get_settings(view), FALSE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), state);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), state);

  GtkWidget* window_widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (window_widget == nullptr) throw std::runtime_error("cannot create the main window");
  GtkWindow* window = GTK_WINDOW(window_widget);
  gtk_window_set_title(window, std::string(config.title).c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window, config.resizable ? TRUE : FALSE);
  set_icons(window, shell.context().icons);
  gtk_container_add(GTK_CONTAINER(window), view_widget);

  // The page (or WebDriver) closing the view closes the window; the window
  // going away ends the loop.
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), state);
  shell.attach_window(window, view);

  const std::string start = std::string(config::kAssetOrigin) + std::string(config.start_page);
  webkit_web_view_load_uri(view, start.c_str());
  gtk_widget_show_all(window_widget);
}

}  // namespace quorvi::shell
