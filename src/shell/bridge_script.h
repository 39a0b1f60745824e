#pragma once

namespace quorvi::shell {

// The page's internal bridge object, injected into the top frame before any
// page script runs:
//   __QUORVI_BRIDGE__.invoke(name, args) -> Promise of the decoded answer, or
//     a rejection with an Error whose message is the exact error text;
//   __QUORVI_BRIDGE__.channel(callback) -> id to pass in a platform command's
//     arguments; the shell calls __QUORVI_BRIDGE__.deliver(id, message);
//   __QUORVI_BRIDGE__.road -> "extension" or "reply", how answers come.
// A call travels as JSON text {"id", "cmd", "args", "reply"} to the script
// message handler "quorvi". The page extension, when the web process loaded
// it, announces itself on the page's world before this script runs
// (__QUORVI_PAGE_EXTENSION__, its answer message's name); then answers come
// through it, already parsed, as receive(id, answer), the answer
// {"ok": value} or {"error": text}, and the message's own reply is null.
// Without it ("reply": true) the reply is the answer's JSON text, which
// this script parses; a text reply is taken on either road.
inline constexpr const char* kBridgeHandlerName = "quorvi";

inline constexpr const char* kBridgeScript = R"js((() => {
  const handler = window.webkit.messageHandlers.quorvi;
  const byExtension = window.__QUORVI_PAGE_EXTENSION__ === 'quorvi.answer';
  delete window.__QUORVI_PAGE_EXTENSION__;
  const calls = new Map();
  let nextCall = 1;
  const channels = new Map();
  let nextChannel = 1;
  const isBytes = (value) => value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  const settle = (id, take) => {
    const call = calls.get(id);
    if (!call) return;
    calls.delete(id);
    take(call);
  };
  const bridge = {
    road: byExtension ? 'extension' : 'reply',
    invoke(name, args) {
      const id = nextCall++;
      const reply = !byExtension;
      let message;
      try {
        message = isBytes(args)
          ? JSON.stringify({ id, cmd: String(name), bytes: true, reply })
          : JSON.stringify({ id, cmd: String(name), args: args === undefined ? {} : args, reply });
      } catch (error) {
        return Promise.reject(error);
      }
      return new Promise((resolve, reject) => {
        calls.set(id, { resolve, reject });
        let replied;
        try {
          replied = handler.postMessage(message);
        } catch (error) {
          settle(id, (call) => call.reject(error));
          return;
        }
        Promise.resolve(replied).then((text) => {
          if (typeof text !== 'string') return;
          let answer;
          try {
            answer = JSON.parse(text);
          } catch (error) {
            settle(id, (call) => call.reject(error));
            return;
          }
          bridge.receive(id, answer);
        }, (error) => settle(id, (call) => call.reject(error)));
      });
    },
    receive(id, answer) {
      settle(id, (call) => {
        if (Object.prototype.hasOwnProperty.call(answer, 'error')) {
          call.reject(new Error(answer.error));
        } else {
          call.resolve(answer.ok);
        }
      });
    },
    channel(callback) {
      if (typeof callback !== 'function') throw new TypeError('a channel needs a callback');
      const id = nextChannel++;
      channels.set(id, callback);
      return id;
    },
    deliver(id, message) {
      const callback = channels.get(id);
      if (callback) callback(message);
    },
  };
  Object.defineProperty(window, '__QUORVI_BRIDGE__', {
    value: Object.freeze(bridge),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();)js";

}  // namespace quorvi::shell
