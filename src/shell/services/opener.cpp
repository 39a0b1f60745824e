// Opening a file or a link with the system's default application.
//
//   plugin:opener|open_path          {path}  any path
//   plugin:opener|open_url           {url}   mailto:, tel:, http:// and https:// only
//   plugin:opener|reveal_item_in_dir {paths: [path, …]} (or {path}): the folder
//                                    holding the item
// Each answers null once the request was handed to the desktop, or fails with
// the desktop's own text. Opening with a program the page names is refused:
// the page must not choose what runs.
#include "base/error.h"
#include "config/grant.h"
#include "shell/services/services.h"

namespace quorvi::shell {

namespace {

void refuse_chosen_program(const Json& args, const std::string& command) {
  const commands::Args reader(command, args);
  if (reader.optional("with") != nullptr) {
    reader.fail("with", "opening with a chosen program is not supported");
  }
}

std::string file_uri(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());  // relative paths against the working folder
  gchar* uri = g_file_get_uri(file);
  std::string text = uri;
  g_free(uri);
  g_object_unref(file);
  return text;
}

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<CallPtr*>(data);
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) {
    (*call)->ok(nullptr);
  } else {
    (*call)->fail(error != nullptr ? error->message : "Could not open the item");
    g_clear_error(&error);
  }
  delete call;
}

void launch(const std::string& uri, const CallPtr& call) {
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, on_launched,
                                          new CallPtr(call));
}

class OpenerService : public Service {
 public:
  std::string_view name() const override { return "opener"; }
  bool handle(const std::string& command, const Json& args, const CallPtr& call) override {
    if (command == "open_path") {
      const std::string path = text_arg(args, "path", command);
      refuse_chosen_program(args, command);
      if (path.empty()) throw Error("Cannot open an empty path");
      launch(file_uri(path), call);
    } else if (command == "open_url") {
      const std::string url = text_arg(args, "url", command);
      refuse_chosen_program(args, command);
      config::check_open_url(url);
      launch(url, call);
    } else if (command == "reveal_item_in_dir") {
      std::string path;
      if (args.is_object() && args.contains("paths") && args["paths"].is_array() &&
          !args["paths"].empty() && args["paths"][0].is_string()) {
        path = args["paths"][0].get<std::string>();
      } else {
        path = text_arg(args, "path", command);
      }
      gchar* folder = g_path_get_dirname(path.c_str());
      const std::string uri = file_uri(folder);
      g_free(folder);
      launch(uri, call);
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<Service> make_opener_service() {
  return std::make_unique<OpenerService>();
}

}  // namespace quorvi::shell
