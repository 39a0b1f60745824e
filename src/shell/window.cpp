#include "shell/window.h"

#include <stdexcept>
#include <string>

#include "config/app_config.h"
#include "shell/bridge_script.h"
#include "shell/page_extension.h"
#include "shell/window_parts.h"

namespace quorvi::shell {

namespace {

void on_initialize_web_extensions(WebKitWebContext* context, gpointer data) {
  const std::string& dir = static_cast<WindowState*>(data)->page_extension_dir;
  if (!dir.empty()) webkit_web_context_set_web_extensions_directory(context, dir.c_str());
}

// Before a web process can start. A place passed over, or none at all, is
// told on standard error in one line: the page works either way, slower
// without the extension.
std::string page_extension_folder(WindowState& state) {
  const PageExtensionPlace place = place_page_extension();
  if (place.folder.empty()) {
    state.reply_road_told = true;
    g_printerr(
        "quorvi: no place takes the page extension (%s): answers go on the script "
        "message's reply\n",
        place.passed_over.c_str());
  } else if (!place.passed_over.empty()) {
    g_printerr("quorvi: the page extension is placed in %s (passed over: %s)\n",
               place.folder.c_str(), place.passed_over.c_str());
  }
  return place.folder;
}

void on_window_destroyed(GtkWidget*, gpointer data) {
  static_cast<WindowState*>(data)->shell->detach_window();
}

// English (India): the web view draws its date fields day, month, year, as
// the page writes every other date, whatever locale the machine runs in (often
// only C, whose dates read month first). Also the page's navigator.language.
constexpr const char* kLanguages[] = {"en-IN", nullptr};

std::string web_data_dir(const char* base) {
  return std::string(base) + "/quorvi/webview";
}

}  // namespace

void create_main_window(Shell& shell, bool automation) {
  const config::WindowConfig& config = *shell.context().window;
  auto* state = new WindowState{&shell, nullptr, automation, {}};
  state->page_extension_dir = page_extension_folder(*state);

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
  webkit_web_context_set_preferred_languages(context, kLanguages);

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
  g_signal_connect(content, "script-message-with-reply-received::quorvi",
                   G_CALLBACK(on_bridge_message), state);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          content, kBridgeHandlerName, nullptr)) {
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
