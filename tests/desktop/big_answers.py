#!/usr/bin/env python3
"""Desktop test of the road answers take to the page where the page extension
is placed: a sealed memfd that the extension parses and hands to the bridge
by the call's number (answer_roads.py runs the other road, the message's own
reply, and the places the extension can or cannot be put). Through the window's bridge every answer must be the one
`quorvi-invoke --stdio` gives on the same file: big, small, several at once
and an error text, in the order asked; the bridge must give each answer to
its own call. Then the program copied alone into an empty folder: the
extension it carries must reach the page, so that it draws every screen of
the sidebar and the whole receipts list, and the folder must hold nothing
else afterwards. Run by scripts/test.d/40-desktop.sh with a driver of its own
whose data folder this script seeds."""
import argparse
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time

from checks import Checks
from webdriver import WebDriverError, program_session

BIG_ANSWER = 256 * 1024  # kBigAnswer in src/shell/web_extension/protocol.h

# Many names outside ASCII: the shell escapes them before they leave.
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

# The shell's bridge script run again in the real engine on a stand-in
# handler that keeps the messages posted, with the answers given by hand as
# the page extension gives them (the page announced to have it) or as the
# message's own reply gives them (not announced). Each case gives the calls'
# outcomes (or "hung") and the messages posted. The script's source goes
# into this driver script's own text (BRIDGE_SOURCE): the page's policy lets
# nothing in the page evaluate text as script.
ORDER = """
const [done] = arguments;
const install = (window) => {
BRIDGE_SOURCE
};
// replies: what each message's reply gives, in order (a text, null, or
// {reject: text}); the extension's answers are given by hand.
const make = ({ refuse = false, extension = true, replies = [] } = {}) => {
  const posted = [];
  const window = { webkit: { messageHandlers: { quorvi: { postMessage: (text) => {
    if (refuse) throw new Error('the handler is gone');
    posted.push(JSON.parse(text));
    const reply = replies.shift() ?? null;
    return reply !== null && typeof reply === 'object'
      ? Promise.reject(new Error(reply.reject)) : Promise.resolve(reply);
  } } } } };
  if (extension) window.__QUORVI_PAGE_EXTENSION__ = 'quorvi.answer';
  install(window);
  return { bridge: window.__QUORVI_BRIDGE__, posted, left: Object.keys(window) };
};
const outcome = (promise) => Promise.race([
  promise.then((value) => ({ ok: value }), (error) => ({ error: error.message })),
  new Promise((resolve) => setTimeout(() => resolve('hung'), 2000))]);
const cases = {
  'crossed answers reach their own calls': async ({ bridge, posted }) => {
    const one = outcome(bridge.invoke('a', { n: 1 }));
    const two = outcome(bridge.invoke('b', {}));
    bridge.receive(posted[1].id, { ok: 'two' });
    bridge.receive(posted[0].id, { ok: [1, 'one'] });
    return [await Promise.all([one, two]), posted];
  },
  'an error answer': async ({ bridge, posted }) => {
    const call = outcome(bridge.invoke('a', {}));
    bridge.receive(posted[0].id, { error: 'Receipt not found' });
    return [await call, posted.length];
  },
  'an unknown number and a second answer change nothing': async ({ bridge, posted }) => {
    const call = outcome(bridge.invoke('a', {}));
    bridge.receive(posted[0].id + 100, { ok: 'not mine' });
    bridge.receive(posted[0].id, { ok: 'mine' });
    bridge.receive(posted[0].id, { ok: 'again' });
    return [await call, posted.length];
  },
  'bytes and no arguments': async ({ bridge, posted }) => {
    bridge.invoke('a', new Uint8Array([1, 2]));
    bridge.invoke('b');
    return [null, posted.map(({ id, ...rest }) => [typeof id, rest])];
  },
  'a refused message': async () => {
    const { bridge } = make({ refuse: true });
    return [await outcome(bridge.invoke('a', {})), 0];
  },
  'the announcement is taken and removed': async ({ bridge, left }) => [bridge.road, left],
  'a text reply on the extension road is the answer': async () => {
    const { bridge, posted } = make({ replies: ['{"error":"The bridge received a message that is not a command call"}'] });
    return [await outcome(bridge.invoke('a', {})), posted.length];
  },
  'without the announcement, answers come on the reply': async () => {
    const { bridge, posted } = make({ extension: false, replies: [
      '{"ok":[1,"one"]}', '{"error":"Receipt not found"}', 'not JSON', { reject: 'the view is gone' }] });
    const calls = [bridge.invoke('a', { n: 1 }), bridge.invoke('b', {}), bridge.invoke('c', {}),
                   bridge.invoke('d', new Uint8Array([1]))];
    const outcomes = await Promise.all(calls.map(outcome));
    outcomes[2] = Object.keys(outcomes[2]);  // the engine's own words
    return [[bridge.road, ...outcomes], posted];
  },
};
(async () => {
  const results = {};
  for (const [name, run] of Object.entries(cases)) results[name] = await run(make());
  done(results);
})().catch((error) => done({ failed: String(error) }));
"""

ORDER_EXPECTED = {
    "crossed answers reach their own calls": [
        [{"ok": [1, "one"]}, {"ok": "two"}],
        [{"id": 1, "cmd": "a", "args": {"n": 1}, "reply": False},
         {"id": 2, "cmd": "b", "args": {}, "reply": False}]],
    "an error answer": [{"error": "Receipt not found"}, 1],
    "an unknown number and a second answer change nothing": [{"ok": "mine"}, 1],
    "bytes and no arguments": [None, [["number", {"cmd": "a", "bytes": True, "reply": False}],
                                      ["number", {"cmd": "b", "args": {}, "reply": False}]]],
    "a refused message": [{"error": "the handler is gone"}, 0],
    "the announcement is taken and removed": ["extension", ["webkit"]],
    "a text reply on the extension road is the answer": [
        {"error": "The bridge received a message that is not a command call"}, 1],
    "without the announcement, answers come on the reply": [
        ["reply", {"ok": [1, "one"]}, {"error": "Receipt not found"}, ["error"],
         {"error": "the view is gone"}],
        [{"id": 1, "cmd": "a", "args": {"n": 1}, "reply": True},
         {"id": 2, "cmd": "b", "args": {}, "reply": True},
         {"id": 3, "cmd": "c", "args": {}, "reply": True},
         {"id": 4, "cmd": "d", "bytes": True, "reply": True}]],
}


def bridge_source():
    header = (pathlib.Path(__file__).resolve().parents[2] / "src" / "shell" /
              "bridge_script.h").read_text()
    return header.split('R"js(', 1)[1].split(')js"', 1)[0]


# Each screen of the sidebar and what shows it drawn.
SCREENS = [("Dashboard", "[data-testid=recent-receipts]"), ("Analytics", "[data-testid=fy-amount]"),
           ("Receipts", "[data-receipt]"), ("Directory", "[data-client]"),
           ("Templates", "[data-template]"), ("Settings", "[aria-label='Settings section']")]

# Clicks the sidebar's button and answers once `selector` is in the main
# area (true), or false after 30 s.
SHOW = """
const [label, selector, done] = arguments;
const button = [...document.querySelectorAll('nav button')].find((b) => b.textContent.trim() === label);
if (!button) { done(false); return; }
button.click();
const started = performance.now();
const poll = () => document.querySelector(`main[data-view] ${selector}`)
  ? done(true) : performance.now() - started > 30000 ? done(false) : setTimeout(poll, 50);
poll();
"""

BIG = ("list_receipts", {"query": {}})
# Another big answer, so that answers given to the wrong call would show.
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


def check_window(checks, session, expected, label):
    session.execute_async(READY)
    calls = {"the whole list": BIG, "the stats": SMALL, "the failing call": FAILING,
             "part of the list": BIG_PART}
    # All at once, each call with its own number; then one at a time.
    together = session.execute_async(INVOKE_ALL, [list(c) for c in calls.values()])
    alone = [session.execute_async(INVOKE_ALL, [list(c)])[0] for c in calls.values()]
    # The list asked again must not be overtaken by the one before.
    mixed = [BIG, SMALL, BIG_PART, FAILING, BIG]
    checks.expect(f"{label}: calls asked at once are answered in their order",
                  session.execute_async(SETTLED, [list(c) for c in mixed]), list(range(len(mixed))))
    for what, answer, one in zip(calls, together, alone):
        checks.expect(f"{label}: {what} through the window, asked together, is quorvi-invoke's",
                      answer, expected[what])
        checks.expect(f"{label}: {what} through the window, asked alone, is quorvi-invoke's",
                      one, expected[what])


def check_alone(checks, options, count):
    """The program copied alone into an empty folder: every screen of the
    sidebar drawn, the receipts list whole (`count` lines), and nothing
    beside it afterwards."""
    with tempfile.TemporaryDirectory() as folder:
        alone = pathlib.Path(folder) / "quorvi"
        shutil.copy2(options.binary, alone)
        try:
            session = program_session(options.driver, str(alone))
        except (WebDriverError, OSError) as error:
            checks.check("the program alone in a folder starts", False, str(error))
            return
        try:
            session.execute_async(READY)
            for label, selector in SCREENS:
                checks.check(f"the program alone in a folder draws {label}",
                             session.execute_async(SHOW, label, selector))
            session.execute_async(SHOW, "Receipts", "[data-receipt]")
            deadline = time.monotonic() + 30
            while True:  # the footer counts the list once it has come
                footer = session.execute("return document.querySelector('[data-testid=receipts-footer]')"
                                         "?.textContent ?? '';")
                if re.match(rf"{count} receipts(?! )", footer) or time.monotonic() > deadline:
                    break
                time.sleep(0.1)
            checks.check("and the receipts list whole", re.match(rf"{count} receipts(?! )", footer), footer)
        finally:
            session.close()
        checks.expect("and leaves nothing beside itself", sorted(p.name for p in pathlib.Path(folder).iterdir()),
                      ["quorvi"])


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
    checks.check("both lists are big answers", min(sizes) >= BIG_ANSWER, f"{sizes} bytes")
    checks.expect("the two lists differ", expected["the whole list"] != expected["part of the list"],
                  True)
    checks.expect("the failing call fails in quorvi-invoke too",
                  list(expected["the failing call"]), ["error"])

    session = program_session(options.driver, options.binary)
    try:
        check_window(checks, session, expected, "the window")
        checks.expect("the page extension announced itself: answers come through it",
                      session.execute("return window.__QUORVI_BRIDGE__.road;"), "extension")
        order = session.execute_async(ORDER.replace("BRIDGE_SOURCE", bridge_source()))
        for case, want in ORDER_EXPECTED.items():
            checks.expect(f"the bridge, {case}", order.get(case), want)
    finally:
        session.close()

    check_alone(checks, options, len(expected["the whole list"]["ok"]))

    print(f"{checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
