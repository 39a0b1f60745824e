#!/usr/bin/env python3
"""Desktop test of the two roads an answer takes to the page: big answers
through the page extension (a sealed memfd), the rest as the script
message's reply. Through the window's bridge every answer must be the one
`quorvi-invoke --stdio` gives on the same file: big, small, several at once
and an error text; and a copy of the program without its extension folder
must still answer big lists by the reply. Run by scripts/test.d/40-desktop.sh
with a driver of its own whose data folder this script seeds."""
import argparse
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

from checks import Checks
from webdriver import program_session

THRESHOLD = 256 * 1024  # kSharedAnswerMin in src/shell/shell.h

# Many names outside ASCII: the shell escapes them before either road.
NAMES = ["Śrīnivās Rao", "Kaveri Mills", "Meera Iyer", "Ünal & Sons — ₹ traders"]

READY = """
const done = arguments[arguments.length - 1];
const poll = () => window.__QUORVI_BRIDGE__ && document.querySelector('main')
  ? done(true) : setTimeout(poll, 50);
poll();
"""

# Several calls at once, each answer or error text in the order asked.
INVOKE_ALL = """
const [calls, done] = arguments;
Promise.all(calls.map(([name, args]) => window.__QUORVI_BRIDGE__.invoke(name, args).then(
  (value) => ({ ok: value }),
  (error) => ({ error: error instanceof Error ? error.message : String(error) })))).then(done);
"""

# The order in which calls asked at once are answered.
SETTLED = """
const [calls, done] = arguments;
const order = [];
Promise.all(calls.map(([name, args], i) => window.__QUORVI_BRIDGE__.invoke(name, args).then(
  () => order.push(i), () => order.push(i)))).then(() => done(order));
"""

# What the bare script message gets back: a ticket (a number) on the shared
# road, the envelope text on the other.
RAW_REPLY = """
const [name, args, done] = arguments;
window.webkit.messageHandlers.quorvi.postMessage(JSON.stringify({ cmd: name, args })).then(
  (reply) => done(typeof reply), (error) => done('failed: ' + error));
"""

# The shell's bridge script run again in the real engine on a stand-in
# handler whose replies the test gives, to put a ticket and its envelope (as
# the page extension hands it over, parsed) in either order and crossed.
# Each case gives the call's outcome or "hung".
ORDER = """
const [source, done] = arguments;
const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
const make = () => {
  const replies = [];
  const window = { webkit: { messageHandlers: { quorvi: {
    postMessage: () => new Promise((resolve) => replies.push(resolve)) } } } };
  new Function('window', source)(window);
  return { bridge: window.__QUORVI_BRIDGE__, replies };
};
const outcome = (promise) => Promise.race([
  promise.then((value) => ({ ok: value }), (error) => ({ error: error.message })),
  new Promise((resolve) => setTimeout(() => resolve('hung'), 2000))]);
const cases = {
  'ticket first': async ({ bridge, replies }) => {
    const call = outcome(bridge.invoke('a', {}));
    await tick(); replies[0](7); await tick();
    bridge.receive(7, { ok: [1, 'ticket first'] });
    return call;
  },
  'envelope first': async ({ bridge, replies }) => {
    const call = outcome(bridge.invoke('a', {}));
    bridge.receive(7, { ok: 'envelope first' });
    await tick(); replies[0](7);
    return call;
  },
  'crossed': async ({ bridge, replies }) => {
    const one = outcome(bridge.invoke('a', {}));
    const two = outcome(bridge.invoke('b', {}));
    await tick();
    bridge.receive(2, { ok: 'two' });
    replies[1](2); replies[0](1); await tick();
    bridge.receive(1, { ok: 'one' });
    return Promise.all([one, two]);
  },
  'an error by ticket': async ({ bridge, replies }) => {
    const call = outcome(bridge.invoke('a', {}));
    bridge.receive(3, { error: 'Receipt not found' });
    await tick(); replies[0](3);
    return call;
  },
  'a text reply': async ({ bridge, replies }) => {
    const call = outcome(bridge.invoke('a', {}));
    await tick(); replies[0]('{"ok":5}');
    return call;
  },
};
(async () => {
  const results = {};
  for (const [name, run] of Object.entries(cases)) results[name] = await run(make());
  done(results);
})().catch((error) => done({ failed: String(error) }));
"""

ORDER_EXPECTED = {
    "ticket first": {"ok": [1, "ticket first"]},
    "envelope first": {"ok": "envelope first"},
    "crossed": [{"ok": "one"}, {"ok": "two"}],
    "an error by ticket": {"error": "Receipt not found"},
    "a text reply": {"ok": 5},
}


def bridge_source():
    header = (pathlib.Path(__file__).resolve().parents[2] / "src" / "shell" /
              "bridge_script.h").read_text()
    return header.split('R"js(', 1)[1].split(')js"', 1)[0]


BIG = ("list_receipts", {"query": {}})
# Another big answer, so that answers given the wrong ticket would show.
BIG_PART = ("list_receipts", {"query": {"amount_min": 1200}})
SMALL = ("get_stats", {})
FAILING = ("create_receipt", {"input": {"client_name": "", "service_description": "ITR filing",
                                        "amount": 100, "payment_mode": "UPI",
                                        "date": "2026-04-01", "paid": True}})


class Stdio:
    """quorvi-invoke --stdio on the test's data folder."""

    def __init__(self, invoke, data_home):
        self.process = subprocess.Popen([invoke, "--stdio"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE,
                                        env={**os.environ, "XDG_DATA_HOME": data_home})

    def line(self, name, args):
        self.process.stdin.write((json.dumps({"cmd": name, "args": args}) + "\n").encode())
        self.process.stdin.flush()
        return self.process.stdout.readline()

    def call(self, name, args):
        return json.loads(self.line(name, args))

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def seed(stdio, count):
    for i in range(count):
        answer = stdio.call("create_receipt", {"input": {
            "client_name": f"{NAMES[i % len(NAMES)]} {i % 37}",
            "service_description": "ITR filing — FY 2025–26", "amount": 1000 + i * 0.5,
            "payment_mode": "UPI", "date": f"2026-04-{1 + i % 28:02d}", "paid": i % 3 != 0}})
        if "ok" not in answer:
            raise RuntimeError(f"seeding failed: {answer}")


def check_window(checks, session, expected, shared, label):
    session.execute_async(READY)
    road = "number" if shared else "string"
    checks.expect(f"{label}: the big answer's bare reply is a {road}",
                  session.execute_async(RAW_REPLY, *BIG), road)
    checks.expect(f"{label}: a small answer's bare reply is the text",
                  session.execute_async(RAW_REPLY, *SMALL), "string")
    calls = {"the whole list": BIG, "the stats": SMALL, "the failing call": FAILING,
             "part of the list": BIG_PART}
    # All at once, each call with its own ticket; then one at a time.
    together = session.execute_async(INVOKE_ALL, [list(c) for c in calls.values()])
    alone = [session.execute_async(INVOKE_ALL, [list(c)])[0] for c in calls.values()]
    # As with one road: the list asked again must not be overtaken by the one before.
    mixed = [BIG, SMALL, BIG_PART, FAILING, BIG]
    checks.expect(f"{label}: calls asked at once are answered in their order",
                  session.execute_async(SETTLED, [list(c) for c in mixed]), list(range(len(mixed))))
    for what, answer, one in zip(calls, together, alone):
        checks.expect(f"{label}: {what} through the window, asked together, is quorvi-invoke's",
                      answer, expected[what])
        checks.expect(f"{label}: {what} through the window, asked alone, is quorvi-invoke's",
                      one, expected[what])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--invoke", required=True)
    parser.add_argument("--data-home", required=True, help="XDG_DATA_HOME of the driver")
    options = parser.parse_args()
    checks = Checks()

    stdio = Stdio(options.invoke, options.data_home)
    try:
        seed(stdio, 1200)
        expected = {"the whole list": stdio.call(*BIG), "the stats": stdio.call(*SMALL),
                    "the failing call": stdio.call(*FAILING),
                    "part of the list": stdio.call(*BIG_PART)}
        sizes = [len(stdio.line(*BIG)), len(stdio.line(*BIG_PART))]
    finally:
        stdio.close()
    checks.check("both lists are past the threshold", min(sizes) >= THRESHOLD, f"{sizes} bytes")
    checks.expect("the two lists differ", expected["the whole list"] != expected["part of the list"],
                  True)
    checks.expect("the failing call fails in quorvi-invoke too",
                  list(expected["the failing call"]), ["error"])

    session = program_session(options.driver, options.binary)
    try:
        check_window(checks, session, expected, True, "with the extension")
        order = session.execute_async(ORDER, bridge_source())
        for case, want in ORDER_EXPECTED.items():
            checks.expect(f"the bridge, {case}", order.get(case), want)
    finally:
        session.close()

    # The program alone, as an update or a copy leaves it: no extension folder.
    with tempfile.TemporaryDirectory() as folder:
        alone = pathlib.Path(folder) / "bin" / "quorvi"
        alone.parent.mkdir()
        shutil.copy2(options.binary, alone)
        session = program_session(options.driver, str(alone))
        try:
            check_window(checks, session, expected, False, "without the extension")
        finally:
            session.close()

    print(f"{checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
