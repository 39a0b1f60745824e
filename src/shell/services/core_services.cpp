/*
 * Holds the argument readers the services share and three small services. Each service answers on
 * the call and returns false for a command it does not know, so routing can report that command as
 * unknown. The app service answers fixed config values. The window service reads the main window's
 * state and fails when no window is open. The resources service closes an id in the shell's
 * resource table.
 */
#include <cmath>

#include "base/error.h"
#include "config/app_config.h"
#include "shell/services/services.h"

namespace quorvi::shell {

std::string service_string(const Json& value) {
  if (!value.is_string()) throw JsonReadError("expected a string, got " + describe_json(value));
  return value.get<std::string>();
}

// service_string refuses anything that is not a string with its own text, so {path: 3} fails the
// call instead of being turned into text.
std::string text_arg(const Json& args, const char* key, const std::string& command) {
  return commands::Args(command, args).record(key, service_string);
}

namespace {

class AppService : public Service {
 public:
  std::string_view name() const override { return "app"; }
  // Arguments are ignored; every known command answers a constant.
  bool handle(const std::string& command, const Json&, const CallPtr& call) override {
    if (command == "version") {
      call->ok(std::string(config::kVersion));
    } else if (command == "name") {
      call->ok(std::string(config::kProductName));
    } else if (command == "identifier") {
      call->ok(std::string(config::kIdentifier));
    } else {
      return false;
    }
    return true;
  }
};

class WindowService : public Service {
 public:
  std::string_view name() const override { return "window"; }
  bool handle(const std::string& command, const Json&, const CallPtr& call) override {
    GtkWindow* window = call->shell().main_window();
    if (window == nullptr) throw Error("The main window is not open");
    GtkWidget* widget = GTK_WIDGET(window);
    const int scale = gtk_widget_get_scale_factor(widget);
    if (command == "title") {
      const char* title = gtk_window_get_title(window);
      call->ok(std::string(title != nullptr ? title : ""));
    } else if (command == "inner_size") {
      // Physical pixels, like every size a window reports to the page.
      GtkWidget* view = GTK_WIDGET(call->shell().main_view());
      Json size = Json::object();
      // A view of 800 by 600 at scale 2 answers width 1600 and height 1200.
      size["width"] = gtk_widget_get_allocated_width(view) * scale;
      size["height"] = gtk_widget_get_allocated_height(view) * scale;
      call->ok(size);
    } else if (command == "scale_factor") {
      call->ok(static_cast<double>(scale));
    } else if (command == "is_maximized") {
      call->ok(gtk_window_is_maximized(window) != FALSE);
    } else if (command == "is_fullscreen") {
      GdkWindow* gdk = gtk_widget_get_window(widget);
      // A window with no GdkWindow yet answers false rather than failing.
      call->ok(gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
    } else {
      return false;
    }
    return true;
  }
};

class ResourcesService : public Service {
 public:
  std::string_view name() const override { return "resources"; }
  bool handle(const std::string& command, const Json& args, const CallPtr& call) override {
    if (command != "close") return false;
    const commands::Args reader(command, args);
    const Json* rid_value = reader.optional("rid");
    // A missing rid, or one that is not an integer such as 1.5 or "3", is refused.
    if (rid_value == nullptr || !rid_value->is_number_integer()) {
      reader.fail("rid", "expected an integer resource id");
    }
    const long long rid = rid_value->get<long long>();
    // An id that was never issued or is already closed gives false, which is answered as an error
    // rather than ignored.
    if (!call->shell().close_resource(rid)) {
      throw Error("resource id " + std::to_string(rid) + " is invalid");
    }
    call->ok(nullptr);
    return true;
  }
};

}  // namespace

std::unique_ptr<Service> make_app_service() {
  return std::make_unique<AppService>();
}
std::unique_ptr<Service> make_window_service() {
  return std::make_unique<WindowService>();
}
std::unique_ptr<Service> make_resources_service() {
  return std::make_unique<ResourcesService>();
}

}  // namespace quorvi::shell
