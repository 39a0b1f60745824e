// The self-updater: checks the configured endpoint, downloads the package of
// this platform with progress events, verifies its minisign signature against
// the configured key, and installs it by replacing our own executable. The
// page then restarts the program (plugin:process|restart).
//
//   plugin:updater|check                 {} -> null, or {rid, currentVersion,
//                                           version, date, body}
// The manifest itself is not handed on: the page reads none of it beyond
// these members.
//   plugin:updater|download              {rid, onEvent} -> null (verified, kept)
//   plugin:updater|install               {rid} -> null (the package let go)
//   plugin:updater|download_and_install  {rid, onEvent} -> null (nothing kept)
// onEvent is a channel id; it receives {event: "Started", data:
// {contentLength?}}, one {event: "Progress", data: {chunkLength}} per chunk,
// then {event: "Finished"}.
//
// Network work runs on a thread of its own; every answer and event is posted
// back to the GTK thread, in order.
#include <thread>

#include "base/error.h"
#include "config/app_config.h"
#include "shell/services/services.h"
#include "updater/https.h"
#include "updater/minisign.h"
#include "updater/update.h"

namespace quorvi::shell {

namespace {

constexpr std::size_t kMaxManifest = 1 << 20;
constexpr std::size_t kMaxPackage = std::size_t{512} << 20;

// An update the page holds by its resource id.
struct Update {
  updater::UpdateManifest manifest;
  std::shared_ptr<const std::string> package;  // verified bytes once downloaded
};

long long rid_arg(const Json& args, const std::string& command) {
  const commands::Args reader(command, args);
  const Json* rid = reader.optional("rid");
  if (rid == nullptr || !rid->is_number_integer()) {
    reader.fail("rid", "expected the resource id of an update");
  }
  return rid->get<long long>();
}

std::shared_ptr<Update> update_arg(const Json& args, const std::string& command,
                                   const CallPtr& call) {
  const long long rid = rid_arg(args, command);
  auto update = std::static_pointer_cast<Update>(call->shell().resource(rid));
  if (!update) throw Error("resource id " + std::to_string(rid) + " is invalid");
  return update;
}

std::shared_ptr<Channel> channel_arg(const Json& args, const std::string& command,
                                     const CallPtr& call) {
  const commands::Args reader(command, args);
  const Json* channel = reader.optional("onEvent");
  if (channel == nullptr) return nullptr;
  if (!channel->is_number_integer()) reader.fail("onEvent", "expected a channel id");
  return std::make_shared<Channel>(call->shell().main_view(), channel->get<long long>());
}

// Runs `work` on a thread of its own and answers the call on the GTK thread
// with its result. The call and the channel are only ever released there.
template <typename Work, typename Done>
void run_off_thread(CallPtr call, Work work, Done done) {
  std::thread([call = std::move(call), work = std::move(work), done = std::move(done)]() mutable {
    auto result = std::make_shared<decltype(work())>();
    commands::Reply worked = commands::reply_of([&] {
      *result = work();
      return commands::Reply::of(nullptr);
    });
    post_to_main([call = std::move(call), result, worked = std::move(worked),
                  done = std::move(done)]() mutable {
      if (!worked.ok) {
        call->answer(std::move(worked));
        return;
      }
      commands::Reply failed = commands::reply_of([&] {
        done(*result, call);
        return commands::Reply::of(nullptr);
      });
      if (!failed.ok) call->answer(std::move(failed));
    });
  }).detach();
}

// Holds a channel on a worker thread and hands it back to the GTK thread to
// be released there, however the work ends.
class ChannelHold {
 public:
  explicit ChannelHold(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
  ~ChannelHold() {
    if (channel_) post_to_main([channel = std::move(channel_)] {});
  }
  ChannelHold(const ChannelHold&) = delete;
  ChannelHold& operator=(const ChannelHold&) = delete;

  void send(Json event) const {
    if (channel_)
      post_to_main([channel = channel_, event = std::move(event)] { channel->send(event); });
  }

 private:
  std::shared_ptr<Channel> channel_;
};

// Downloads and verifies the package; events go to the channel in order.
std::string download(const updater::UpdateManifest& manifest, std::shared_ptr<Channel> channel) {
  const ChannelHold events(std::move(channel));
  updater::HttpsRequest request;
  request.url = manifest.url;
  request.accept = "application/octet-stream";
  request.max_bytes = kMaxPackage;
  request.on_start = [&](std::optional<std::uint64_t> length) {
    Json data = Json::object();
    if (length) data["contentLength"] = *length;
    events.send(Json{{"event", "Started"}, {"data", data}});
  };
  request.on_chunk = [&](std::size_t size) {
    events.send(Json{{"event", "Progress"}, {"data", {{"chunkLength", size}}}});
  };
  std::string package = updater::https_get(request);
  events.send(Json{{"event", "Finished"}});
  updater::verify_minisign(updater::parse_minisign_key(config::updater_config().pubkey),
                           updater::parse_minisign_signature(manifest.signature), package);
  return package;
}

// Over the path the program started from: once one install has replaced the
// file, /proc/self/exe names the unlinked old one.
void install(const std::string& package, const std::string& executable) {
  if (executable.empty()) throw Error("The program's own executable could not be found");
  updater::install_executable(package, executable);
}

class UpdaterService : public Service {
 public:
  std::string_view name() const override { return "updater"; }

  bool handle(const std::string& command, const Json& args, const CallPtr& call) override {
    if (command == "check") {
      check(call);
    } else if (command == "download" || command == "download_and_install") {
      auto update = update_arg(args, command, call);
      auto channel = channel_arg(args, command, call);
      const bool and_install = command == "download_and_install";
      run_off_thread(
          call,
          [manifest = update->manifest, channel = std::move(channel), and_install,
           executable = call->shell().options().executable]() mutable {
            auto package =
                std::make_shared<const std::string>(download(manifest, std::move(channel)));
            if (and_install) install(*package, executable);
            return package;
          },
          // An installed package is done with; only one downloaded for a
          // later install is kept (it may be hundreds of megabytes).
          [update, and_install](const std::shared_ptr<const std::string>& package,
                                const CallPtr& answer) {
            if (!and_install) update->package = package;
            answer->ok(nullptr);
          });
    } else if (command == "install") {
      auto update = update_arg(args, command, call);
      if (!update->package) throw Error("The update has not been downloaded yet");
      run_off_thread(
          call,
          [package = update->package, executable = call->shell().options().executable] {
            install(*package, executable);
            return true;
          },
          [update](bool, const CallPtr& answer) {
            update->package = nullptr;
            answer->ok(nullptr);
          });
    } else {
      return false;
    }
    return true;
  }

 private:
  static void check(const CallPtr& call) {
    run_off_thread(
        call,
        [] {
          updater::HttpsRequest request;
          request.url = std::string(config::updater_config().endpoint);
          request.accept = "application/json";
          request.max_bytes = kMaxManifest;
          return updater::parse_update_manifest(updater::https_get(request),
                                                updater::update_target());
        },
        [](const updater::UpdateManifest& manifest, const CallPtr& answer) {
          if (!updater::is_newer_version(manifest.version, config::kVersion)) {
            answer->ok(nullptr);
            return;
          }
          const long long rid =
              answer->shell().add_resource(std::make_shared<Update>(Update{manifest, nullptr}));
          Json record = Json::object();
          record["rid"] = rid;
          record["currentVersion"] = std::string(config::kVersion);
          record["version"] = manifest.version;
          record["date"] = manifest.pub_date.empty() ? Json(nullptr) : Json(manifest.pub_date);
          record["body"] = manifest.notes;
          answer->ok(record);
        });
  }
};

}  // namespace

std::unique_ptr<Service> make_updater_service() {
  return std::make_unique<UpdaterService>();
}

}  // namespace quorvi::shell
