/*
 * Runs the GTK side of the shell. Worker threads hand closures to the main loop through idle
 * sources, and channels reach the page by evaluating a script in the web view. The builder
 * initialises GTK and then gives its services to the Shell, which puts its three core services
 * ahead of them and initialises each in that order. run() makes the window as the loop's first
 * job. quit() and the window's destruction both end the loop, and the restart flag outlives it for
 * the caller to read.
 */
#include "shell/shell.h"

#include <iostream>
#include <stdexcept>

#include "base/error.h"
#include "config/app_config.h"
#include "shell/services/services.h"
#include "shell/window.h"

namespace quorvi::shell {

namespace {

// Returning G_SOURCE_REMOVE runs each posted closure once, after which GLib calls delete_posted to
// free it.
gboolean run_posted(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  (*work)();
  return G_SOURCE_REMOVE;
}

void delete_posted(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

// Compact output; invalid UTF-8 is replaced rather than thrown, so one bad string cannot abort a
// send.
std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

void post_to_main(std::function<void()> work) {
  // The heap copy belongs to GLib from here on, and delete_posted frees it when the source is
  // removed.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(work)),
                  delete_posted);
}

// --- Channel ---------------------------------------------------------------

Channel::Channel(WebKitWebView* view, long long id)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))), id_(id) {}

// Drops the reference taken in the constructor, so channels are let go on the GTK thread.
Channel::~Channel() {
  g_object_unref(view_);
}

void Channel::send(const Json& message) const {
  const std::string script =
      "window.__QUORVI_BRIDGE__.deliver(" + std::to_string(id_) + ", " + dump(message) + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

// --- ShellBuilder ----------------------------------------------------------

void ShellBuilder::register_service(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
}

void ShellBuilder::set_command_handler(CommandHandler handler) {
  handler_ = handler;
}

std::unique_ptr<Shell> ShellBuilder::build(ApplicationContext context, ShellOptions options) {
  // The desktop entry and the window manager know the program by its
  // identifier.
  g_set_prgname(std::string(config::kIdentifier).c_str());
  g_set_application_name(std::string(config::kProductName).c_str());
  // Arguments are the program's to ignore, so GTK is given none.
  if (!gtk_init_check(nullptr, nullptr)) {
    throw std::runtime_error("cannot open the display (is DISPLAY set?)");
  }
  // Moves the services out, leaving the builder with none.
  return std::make_unique<Shell>(std::move(context), options, std::move(services_), handler_);
}

// --- Shell -----------------------------------------------------------------

Shell::Shell(ApplicationContext context, ShellOptions options,
             std::vector<std::unique_ptr<Service>> services, CommandHandler handler)
    : context_(std::move(context)), options_(std::move(options)), handler_(handler) {
  // The shell's own core services come first, then the registered ones in
  // their order.
  services_.push_back(make_app_service());
  services_.push_back(make_window_service());
  services_.push_back(make_resources_service());
  for (auto& service : services) services_.push_back(std::move(service));
  // Runs only after every service is in the list.
  for (auto& service : services_) service->initialise(*this);
}

Shell::~Shell() = default;

int Shell::run() {
  // The window is made once the loop is running, as its first piece of work.
  post_to_main([this] {
    try {
      create_main_window(*this, options_.automation);
    } catch (const std::exception& e) {
      // Set before quitting so they can be read once gtk_main returns.
      window_failed_ = true;
      window_error_ = e.what();
      gtk_main_quit();
    }
  });
  gtk_main();
  if (window_failed_) {
    std::cerr << "Failed to setup app: " << window_error_ << '\n';
    // Failure gives 101; a restart still returns 0, and the caller checks restart_requested().
    return 101;
  }
  return 0;
}

void Shell::quit(bool restart) {
  // Stays set: a later quit(false) cannot cancel a restart.
  restart_ = restart_ || restart;
  if (window_ != nullptr) {
    gtk_widget_destroy(GTK_WIDGET(window_));  // its "destroy" ends the loop
  } else {
    // With no window there is no destroy signal to end the loop.
    gtk_main_quit();
  }
}

void Shell::attach_window(GtkWindow* window, WebKitWebView* view) {
  window_ = window;
  view_ = view;
}

void Shell::detach_window() {
  window_ = nullptr;
  view_ = nullptr;
  gtk_main_quit();
}

}  // namespace quorvi::shell
