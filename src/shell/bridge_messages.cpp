#include <string>

#include "config/app_config.h"
#include "shell/window_parts.h"

namespace quorvi::shell {

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  std::string name = "<unknown>";
  long long id = 0;
  // Unless the message asks for the extension, its answer is its reply:
  // the one road that needs neither the extension nor a call number.
  bool on_reply = true;
  bool asked_reply = false;  // the bridge saw no extension announced
  commands::CallBody body;
  bool readable = false;
  bool too_deep = false;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    try {
      Json message = parse_outside_json(text);
      if (message.is_object() && message.contains("id") && message["id"].is_number_integer()) {
        id = message["id"].get<long long>();
      }
      if (message.is_object()) {
        on_reply = message.value("reply", true);
        asked_reply = message.contains("reply") && on_reply;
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
      // Refused on the reply, which the page's bridge reads on either road.
      too_deep = true;
    } catch (const Json::exception&) {
    }
    g_free(text);
  }
  // The page extension hands an answer over by the call's number; without
  // one it can go only on the reply.
  const bool by_extension = !on_reply && id > 0;
  if (readable && asked_reply && !state->reply_road_told) {
    state->reply_road_told = true;
    g_printerr(
        "quorvi: the page extension placed in %s did not announce itself in the page: "
        "answers go on the script message's reply\n",
        state->page_extension_dir.c_str());
  }
  auto call = std::make_shared<Call>(name, id, by_extension ? state->view : nullptr, reply,
                                     jsc_value_get_context(value), *state->shell,
                                     std::string(config::kMainWindow.label));
  if (too_deep) {
    call->fail("The bridge received a message nested deeper than " + std::to_string(kMaxJsonDepth) +
               " levels");
    return TRUE;
  }
  if (!readable) {
    call->fail("The bridge received a message that is not a command call");
    return TRUE;
  }
  state->shell->handle_call(name, body, call);
  return TRUE;
}

}  // namespace quorvi::shell
