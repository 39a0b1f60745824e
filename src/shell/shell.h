#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "commands/dispatch.h"
#include "shell/answers.h"
#include "shell/app_context.h"

namespace quorvi::shell {

class Shell;

// Runs `work` on the GTK main thread from any thread. Everything that touches
// GTK, WebKit or a call's reply goes through here from worker threads.
void post_to_main(std::function<void()> work);

// A callback channel the page registered with __QUORVI_BRIDGE__.channel():
// messages reach its callback, in order, on the page's thread.
class Channel {
 public:
  Channel(WebKitWebView* view, long long id);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  // Main thread only.
  void send(const Json& message) const;

 private:
  WebKitWebView* view_;
  long long id_;
};

using CallPtr = std::shared_ptr<Call>;

// One of the shell's services, addressed as "plugin:NAME|command".
class Service {
 public:
  virtual ~Service() = default;
  virtual std::string_view name() const = 0;
  // Runs once, in registration order, when the shell is built.
  virtual void initialise(Shell&) {}
  // Takes the call and answers it now or later. Returns false, leaving the
  // call unanswered, when `command` is not one of the service's. A thrown
  // quorvi::Error or std::exception fails the call with its text.
  virtual bool handle(const std::string& command, const Json& args, const CallPtr& call) = 0;
};

using CommandHandler = std::optional<commands::Reply> (*)(const platform::App&, std::string_view,
                                                          const commands::CallBody&);

struct ShellOptions {
  bool automation = false;  // WebDriver may drive the window (tests only)
  // The executable's path as it was at start. An update renames a new file
  // over it, after which /proc/self/exe names the old, unlinked one
  // ("… (deleted)"); installs and the restart go by this path. Empty: unknown.
  std::string executable;
};

class ShellBuilder {
 public:
  void register_service(std::unique_ptr<Service> service);
  void set_command_handler(CommandHandler handler);
  // Throws std::runtime_error when the display or the event loop is missing.
  std::unique_ptr<Shell> build(ApplicationContext context, ShellOptions options);

 private:
  std::vector<std::unique_ptr<Service>> services_;
  CommandHandler handler_ = nullptr;
};

class Shell {
 public:
  Shell(ApplicationContext context, ShellOptions options,
        std::vector<std::unique_ptr<Service>> services, CommandHandler handler);
  ~Shell();

  // Runs the event loop until the main window closes. Gives the exit code.
  int run();

  const ShellOptions& options() const { return options_; }

  // Ends the loop; with `restart` the process then starts itself anew.
  void quit(bool restart);
  bool restart_requested() const { return restart_; }

  // Routes one call from the window labelled `label`.
  void handle_call(const std::string& name, const commands::CallBody& body, const CallPtr& call);

  const ApplicationContext& context() const { return context_; }
  GtkWindow* main_window() const { return window_; }
  WebKitWebView* main_view() const { return view_; }

  // Handles the page holds between calls (an update found by a check).
  long long add_resource(std::shared_ptr<void> resource);
  std::shared_ptr<void> resource(long long rid) const;
  bool close_resource(long long rid);

  // Called by the window code.
  void attach_window(GtkWindow* window, WebKitWebView* view);
  void detach_window();

 private:
  ApplicationContext context_;
  ShellOptions options_;
  std::vector<std::unique_ptr<Service>> services_;
  CommandHandler handler_;
  platform::App app_;
  std::map<long long, std::shared_ptr<void>> resources_;
  long long next_rid_ = 1;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool restart_ = false;
  bool window_failed_ = false;
  std::string window_error_;
};

}  // namespace quorvi::shell
