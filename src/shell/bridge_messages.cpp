#include <string>
#include <string_view>

#include "config/app_config.h"
#include "shell/window_parts.h"

namespace quorvi::shell {

namespace {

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

}  // namespace

void on_bridge_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  std::string name = "<unknown>";
  long long id = 0;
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

}  // namespace quorvi::shell
