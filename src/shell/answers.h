#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "base/json.h"
#include "commands/dispatch.h"

namespace quorvi::shell {

class Shell;

// One call from the page, answered exactly once: by ok() or fail(), or, if
// a service drops it unanswered, with an error rather than never. The
// answer's envelope, {"ok": value} or {"error": text}, is JSON text that
// takes one of two roads to the page. Where the page extension announced
// itself, the text goes in a sealed memfd that the extension parses into
// the page's world and hands to the bridge's receive(id, answer), and the
// message's own reply is given null. Elsewhere (and should the memfd fail)
// the text itself is the reply, which the page parses.
class Call {
 public:
  // `id` is the page's own number for the call, which its answer carries;
  // `view` is null when the answer goes on `reply`, made in `js`, the
  // message's own context.
  Call(std::string name, long long id, WebKitWebView* view, WebKitScriptMessageReply* reply,
       JSCContext* js, Shell& shell, std::string window_label);
  ~Call();
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  const std::string& name() const { return name_; }
  const std::string& window_label() const { return window_label_; }
  Shell& shell() const { return shell_; }

  // Main thread only.
  void ok(const Json& value);
  // The same with the value already written as JSON text, which becomes the
  // envelope in place.
  void ok_text(std::string value_text);
  void fail(const std::string& text);
  void answer(commands::Reply reply);

 private:
  void send(std::string envelope_text);
  bool send_by_extension(const std::string& text);
  void reply_with(JSCValue* value);

  std::string name_;
  long long id_;
  WebKitWebView* view_;              // null: the answer goes on the reply alone
  WebKitScriptMessageReply* reply_;  // null once answered
  JSCContext* js_;
  Shell& shell_;
  std::string window_label_;
};

}  // namespace quorvi::shell
