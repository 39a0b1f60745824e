#pragma once

namespace quorvi::shell {

// The page's internal bridge object, injected into the top frame before any
// page script runs:
//   __QUORVI_BRIDGE__.invoke(name, args) -> Promise of the decoded answer, or
//     a rejection with an Error whose message is the exact error text;
//   __QUORVI_BRIDGE__.channel(callback) -> id to pass in a platform command's
//     arguments; the shell calls __QUORVI_BRIDGE__.deliver(id, message).
// Calls travel as JSON text to the script message handler "quorvi" and come
// back as JSON text {"ok": value} or {"error": text}. A big answer's reply is
// a ticket (a number) instead; the page extension parses its text and hands
// the envelope to receive(ticket, envelope); the two meet here in either
// order.
//   __QUORVI_BRIDGE__.envelope(name, args) -> Promise of the envelope, as JSON
//     text or, by the extension's road, already parsed (invoke reads either;
//     the window benchmark times it).
inline constexpr const char* kBridgeHandlerName = "quorvi";

inline constexpr const char* kBridgeScript = R"js((() => {
  const handler = window.webkit.messageHandlers.quorvi;
  const channels = new Map();
  let nextChannel = 1;
  const arrived = new Map();
  const waiting = new Map();
  const isBytes = (value) => value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  const claim = (reply) => {
    if (typeof reply === 'string' && reply.startsWith('app:')) {
      return fetch(reply).then((r) => r.json());
    }
    if (typeof reply !== 'number') return reply;
    if (arrived.has(reply)) {
      const answer = arrived.get(reply);
      arrived.delete(reply);
      return answer;
    }
    return new Promise((resolve) => waiting.set(reply, resolve));
  };
  const envelope = (name, args) => {
    let message;
    try {
      message = isBytes(args)
        ? JSON.stringify({ cmd: String(name), bytes: true })
        : JSON.stringify({ cmd: String(name), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(error);
    }
    return handler.postMessage(message).then(claim);
  };
  const bridge = {
    invoke(name, args) {
      return envelope(name, args).then((reply) => {
        const answer = typeof reply === 'string' ? JSON.parse(reply) : reply;
        if (Object.prototype.hasOwnProperty.call(answer, 'error')) throw new Error(answer.error);
        return answer.ok;
      });
    },
    envelope,
    receive(ticket, answer) {
      const resolve = waiting.get(ticket);
      if (resolve) {
        waiting.delete(ticket);
        resolve(answer);
      } else {
        arrived.set(ticket, answer);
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
