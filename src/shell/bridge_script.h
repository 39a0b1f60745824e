#pragma once

namespace quorvi::shell {

// The page's internal bridge object, injected into the top frame before any
// page script runs:
//   __QUORVI_BRIDGE__.invoke(name, args) -> Promise of the decoded answer, or
//     a rejection with an Error whose message is the exact error text;
//   __QUORVI_BRIDGE__.channel(callback) -> id to pass in a platform command's
//     arguments; the shell calls __QUORVI_BRIDGE__.deliver(id, message).
// A call travels as JSON text {"id", "cmd", "args"} to the script message
// handler "quorvi"; its answer comes back, already parsed, through the page
// extension as receive(id, answer), the answer {"ok": value} or
// {"error": text}.
inline constexpr const char* kBridgeHandlerName = "quorvi";

inline constexpr const char* kBridgeScript = R"js((() => {
  const handler = window.webkit.messageHandlers.quorvi;
  const calls = new Map();
  let nextCall = 1;
  const channels = new Map();
  let nextChannel = 1;
  const isBytes = (value) => value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  const bridge = {
    invoke(name, args) {
      const id = nextCall++;
      let message;
      try {
        message = isBytes(args)
          ? JSON.stringify({ id, cmd: String(name), bytes: true })
          : JSON.stringify({ id, cmd: String(name), args: args === undefined ? {} : args });
      } catch (error) {
        return Promise.reject(error);
      }
      return new Promise((resolve, reject) => {
        calls.set(id, { resolve, reject });
        try {
          handler.postMessage(message);
        } catch (error) {
          calls.delete(id);
          reject(error);
        }
      });
    },
    receive(id, answer) {
      const call = calls.get(id);
      if (!call) return;
      calls.delete(id);
      if (Object.prototype.hasOwnProperty.call(answer, 'error')) {
        call.reject(new Error(answer.error));
      } else {
        call.resolve(answer.ok);
      }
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
