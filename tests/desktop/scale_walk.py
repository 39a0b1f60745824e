#!/usr/bin/env python3
"""A walk through every screen and every form of the real program (under
Xvfb, driven through WebKitWebDriver) on a data folder of a practice's size:
50,000 receipts over five financial years, 3,000 people, 200 organisations
and 500 places (scripts/test.d/42-scale-walk.sh seeds it). Every drop-down
is opened with a real click (xdotool), as a person opens it, and closed
with Escape.

What it holds the program to is that it keeps answering. Every WebDriver
call is timed from outside: the program's main thread serves each one, and
the web process's main thread too for what touches the page, so a call that
waits is a window that would not take a click or a key. While each step
settles, a trivial call (the title) is made again and again; a step is
over when the longest wait passes its budget: 250 ms, or for a step that asks
for whole lists, the time of those lists through the bridge (measured first
in the same window, on this machine at this hour) plus 250 ms. A wait is
counted less the time the program's and the page's main threads and the
driver sat ready to run while other work held every CPU (from
/proc/PID/task/TID/schedstat): on a shared machine the scheduler's delay is
no stall of the program's. A step over its budget is measured again, after
going back to where it began, up to twice: it fails only when every try was
over, so a moment of the machine's other work does not fail it and a stall
that comes every time does. Each try's figure is printed. A failure tells
what the main threads (and all threads of each process) ran during the
longest wait: a main thread busy the whole time, or parked while the page's
collector ran. A call that has
no answer within the cap ends the walk at once, naming the step, the wait
and how busy the main threads were meanwhile; the program is then ended by
its process id.

The steps also check that each screen, form and list end is drawn; those
failures are reported and the walk goes on."""
import argparse
import os
import pathlib
import re
import signal
import subprocess
import sys
import time

from checks import Checks
from drawn import IN_VIEW, IN_VIEW_FUNCTION
from processes import program_pid, web_process
from screen import Screen
from webdriver import Session, WebDriverError

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
BASE_BUDGET = 0.25  # seconds any step may keep the window from answering
SETTLE = 0.6  # seconds of probing after a step looks done
OUTCOME_WAIT = 5.0  # seconds a drawn result may take when the window answers
# A step over its budget is measured again, up to TRIES times in all, and
# fails only when every try was over: on a shared machine one try can meet
# a moment when other work held the CPUs, a real stall meets every try.
TRIES = 3
KEYS = {"End": "\ue010", "Home": "\ue011", "Escape": "\ue00c"}
# A second after a big answer the page extension asks the page's collector
# to run; a step that asks for one of these lists settles past that, so the
# collector's pause counts to the step that asked for the list.
BIG_LISTS = {"list_receipts", "list_clients"}
AFTER_BIG_LIST = 1.8  # seconds

HEADING = "//main//h1"
# The sidebar's screens: the label of each view's button, what shows it
# drawn, and the whole lists it asks for (a step that goes back to one
# before a try again waits for them).
SIDEBAR = {
    "dashboard": ("Dashboard", "//main[@data-view='dashboard']//*[@data-testid='recent-receipts']", ("list_receipts",)),
    "analytics": ("Analytics", "//main[@data-view='analytics']//*[@data-testid='fy-amount']", ()),
    "list": ("Receipts", "//main[@data-view='list']//*[@data-receipt]", ("list_receipts",)),
    "directory": ("Directory", "//main[@data-view='directory']//*[@data-client]", ("list_clients",)),
    "templates": ("Templates", "//main[@data-view='templates']//*[@data-template]", ("list_receipts",)),
    "settings": ("Settings", "//main[@data-view='settings']//*[@aria-label='Settings section']", ()),
}
CLIENT_NAME = ("(//label[.//span[normalize-space()='Client name']]//input"
               " | //input[@aria-label='Client name'] | //input[@list='known-clients'])[1]")
FOOTER = "[data-testid=receipts-footer]"
PREVIEW = "//main//*[@role='img']"  # a preview box, drawn by the page


class Unanswered(Exception):
    """A WebDriver call that had no answer within the cap."""

    def __init__(self, call, waited):
        super().__init__(f"{call} had no answer for {waited:.1f} s")
        self.call = call
        self.waited = waited


class NotDrawn(Exception):
    """A step whose result did not show while the window kept answering."""


def call_name(method, path):
    """The call as a person reads it: GET title, POST click, POST execute/sync."""
    parts = [p for p in path.split("/") if p]
    if len(parts) >= 2 and parts[0] == "session":
        parts = parts[2:]
    parts = [p for p in parts if not re.fullmatch(r"[0-9a-f-]{16,}|node-[0-9A-F-]+", p)]
    shown = [p for p in parts if p != "element"] or parts or ["session"]
    return f"{method} {'/'.join(shown)}"


def schedstat(tid):
    """Nanoseconds the thread has run on a CPU and waited for one."""
    try:
        ran, waited, _ = pathlib.Path(f"/proc/{tid}/task/{tid}/schedstat").read_text().split()
        return int(ran), int(waited)
    except (OSError, ValueError):
        return 0, 0


def process_seconds(pid):
    """CPU seconds of every thread of the process (its collector's helpers,
    its painting threads), in clock ticks' steps."""
    try:
        stat = pathlib.Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return 0.0
    fields = stat[stat.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def task_ids(pid):
    try:
        return [int(tid) for tid in os.listdir(f"/proc/{pid}/task")]
    except OSError:
        return []


class Stopwatch:
    """How long the window kept someone waiting, less the time its main
    threads (the program's and its page's) and the driver's threads sat
    ready to run while the machine's other work held every CPU: on a shared
    machine a wait of the scheduler's is no stall of the program's."""

    def __init__(self):
        self.threads = []  # the program's main thread, the page's
        self.driver_threads = []

    def start(self):
        return (time.monotonic(), [schedstat(tid) for tid in self.threads + self.driver_threads],
                [process_seconds(pid) for pid in self.threads])

    def stop(self, mark):
        """The stall, the wall time, and the seconds each main thread ran
        and each process ran on all its threads."""
        begun, before, processes = mark
        wall = time.monotonic() - begun
        now = [schedstat(tid) for tid in self.threads + self.driver_threads]
        queued = sum(new[1] - old[1] for new, old in zip(now, before)) / 1e9
        ran = [(new[0] - old[0]) / 1e9 for new, old in zip(now, before)][:len(self.threads)]
        whole = [process_seconds(pid) - old for pid, old in zip(self.threads, processes)]
        return max(0.0, wall - queued), wall, list(zip(ran, whole))


class TimedSession(Session):
    """A session whose every call is timed; the longest stall since reset()
    is the step's. A call with no answer within `cap` raises Unanswered."""

    def __init__(self, driver, binary, cap):
        self.watch = Stopwatch()
        self.reset()
        # No call waits for a document to load: a call waits only for the
        # window itself.
        super().__init__(driver, {"alwaysMatch": {"pageLoadStrategy": "none", "webkitgtk:browserOptions": {
            "binary": binary, "args": ["--automation"]}}}, timeout=max(cap, 60))
        self.timeout = cap

    def reset(self):
        self.longest = 0.0
        self.longest_wall = 0.0
        self.longest_ran = []
        self.longest_call = None

    def note(self, mark, what):
        stall, wall, ran = self.watch.stop(mark)
        if stall > self.longest:
            self.longest, self.longest_wall, self.longest_ran, self.longest_call = stall, wall, ran, what

    def _send(self, method, path, body=None):
        mark = self.watch.start()
        try:
            return super()._send(method, path, body)
        except OSError as error:  # no answer within the timeout, or the program gone
            raise Unanswered(call_name(method, path), time.monotonic() - mark[0]) from error
        finally:
            self.note(mark, call_name(method, path))


def thread_seconds(pid):
    """CPU seconds of the process's main thread and its state letter."""
    try:
        stat = pathlib.Path(f"/proc/{pid}/task/{pid}/stat").read_text()
    except OSError:
        return 0.0, "?"
    fields = stat[stat.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK"), fields[0]


class MainThreads:
    """The main threads of the program and of its web process, from /proc:
    which of them was busy while the window did not answer."""

    def __init__(self, pid):
        self.pid = pid

    def web_pid(self):
        return web_process(self.pid)

    def sample(self):
        web = self.web_pid()
        return {"program": thread_seconds(self.pid), "page": thread_seconds(web) if web else (0.0, "?")}

    @staticmethod
    def describe(before, after, elapsed):
        return ", ".join(f"the {name}'s main thread ran {after[name][0] - before[name][0]:.1f} s"
                         f" of {elapsed:.1f} s (now {after[name][1]})" for name in ("program", "page"))


# --- what the walk asks the page --------------------------------------------

# The whole bridge call of a list as a screen makes it, timed in the page.
TIME_LIST = """
const [name, args, done] = arguments;
const started = performance.now();
window.__QUORVI_BRIDGE__.invoke(name, args).then((rows) => {
  const ms = performance.now() - started;
  const last = rows[rows.length - 1];
  done({ ms, count: rows.length, last: last.receipt_number ?? last.id });
}, (error) => done({ error: String(error) }));
"""


RECT = """
const element = arguments[0];
element.scrollIntoView({ block: 'center' });
const r = element.getBoundingClientRect();
return [r.left, r.top, r.width, r.height];
"""

TEXT = "const e = document.querySelector(arguments[0]); return e === null ? null : e.textContent;"

HALFWAY = "const m = document.querySelector('main'); m.scrollTo(0, m.scrollHeight / 2);"

LINE_IN_VIEW = IN_VIEW_FUNCTION + "return [...document.querySelectorAll('main [data-receipt]')].some(inView);"

# The number of the first unpaid line wholly in view, or null.
UNPAID_IN_VIEW = IN_VIEW_FUNCTION + """
const line = [...document.querySelectorAll('main [data-receipt]')]
  .find((l) => l.querySelector('button[title="Mark paid"]') !== null && inView(l));
return line ? line.dataset.receipt : null;
"""

# Whether the page's line of text arguments[0] is drawn whole in view.
MESSAGE_IN_VIEW = IN_VIEW_FUNCTION + """
return inView([...document.querySelectorAll('main p')].find((p) => p.textContent === arguments[0]) ?? null);
"""

PAGE_OPTIONS = "return [...document.querySelectorAll('main [role=listbox] [role=option], main [role=option]')].length;"


def table_head(*captions):
    """The row of a table's column captions (the list's head, which a click
    leaves the keys to scroll without opening a line)."""
    return "(//main//*[" + " and ".join(f"*[normalize-space()='{c}']" for c in captions) + "])[1]"


class Walk(Checks):
    def __init__(self, session, pid, driver_pid, cap, artifacts):
        super().__init__()
        self.session = session
        self.pid = pid
        self.driver_pid = driver_pid
        self.cap = cap
        self.artifacts = artifacts
        self.threads = MainThreads(pid)
        self.screen = Screen()
        self.lists = {}  # name -> {"ms", "count", "last"}
        self.geometry = self.window_geometry()
        self.origin = self.geometry[:2]

    # --- plain calls -------------------------------------------------------

    def js(self, script, *args):
        return self.session.execute(script, *args)

    def find(self, xpath, timeout=OUTCOME_WAIT):
        deadline = time.monotonic() + timeout
        while True:
            try:
                return self.session.command("POST", "/element", {"using": "xpath", "value": xpath})[ELEMENT]
            except WebDriverError:
                if time.monotonic() > deadline:
                    raise NotDrawn(f"nothing matches {xpath}")

    def exists(self, xpath):
        return len(self.session.command("POST", "/elements", {"using": "xpath", "value": xpath})) > 0

    def click(self, xpath):
        self.session.command("POST", f"/element/{self.find(xpath)}/click", {})

    def type(self, xpath, text):
        """What the field holds taken back with Backspace from its end and
        the text typed, as a person would: the page sees every key (and no
        modifier keys, which the web view may take for its own shortcuts)."""
        element = self.find(xpath)
        held = self.js("return arguments[0].value.length;", {ELEMENT: element})
        self.session.command("POST", f"/element/{element}/value",
                             {"text": KEYS["End"] + "\ue003" * held + text})

    def press(self, key):
        """A key pressed and let go where the focus is."""
        value = KEYS[key]
        self.session.command("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]}]})
        self.session.command("DELETE", "/actions")

    def text(self, selector):
        return self.js(TEXT, selector)

    def window_geometry(self):
        deadline = time.monotonic() + 15
        while True:  # the session may answer before the window is shown
            shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quorvi — Billing Ledger$",
                                    "getwindowgeometry", "--shell"], capture_output=True, text=True).stdout
            if "WIDTH=" in shown or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        values = dict(line.split("=", 1) for line in shown.splitlines() if "=" in line)
        return tuple(int(values.get(key, default)) for key, default in
                     (("X", 0), ("Y", 0), ("WIDTH", 1240), ("HEIGHT", 800)))

    def shot(self, name):
        """The window as the screen shows it, native pop-ups included."""
        self.screen.save_png(self.artifacts / f"{name}.png", *self.geometry)

    # --- the step ----------------------------------------------------------

    def budget(self, asks):
        return BASE_BUDGET + sum(self.lists[name]["ms"] for name in asks) / 1000

    def measure(self, name, act, ready=None, asks=(), settle=SETTLE):
        """One try of a step: runs act(), waits until ready() is true (each
        call of it a probe of the window), then keeps probing for `settle`
        seconds. Gives the longest wait of any call in all that."""
        before = self.threads.sample()
        self.session.watch.threads = [tid for tid in (self.pid, self.threads.web_pid()) if tid]
        self.session.watch.driver_threads = task_ids(self.driver_pid)
        self.session.reset()
        start = time.monotonic()
        problem = None
        try:
            try:
                if act is not None:
                    act()
                if ready is not None:
                    deadline = time.monotonic() + OUTCOME_WAIT
                    while not ready():
                        if time.monotonic() > deadline:
                            raise NotDrawn("not drawn")
                if BIG_LISTS.intersection(asks):
                    settle = max(settle, AFTER_BIG_LIST - (time.monotonic() - start))
                settled = time.monotonic() + settle
                while time.monotonic() < settled:
                    self.session.title()
            except (NotDrawn, WebDriverError) as error:
                problem = str(error)
                self.session.title()  # does the window still answer?
        except Unanswered as error:
            after = self.threads.sample()
            self.failed += 1
            budget = f"{self.budget(asks) * 1000:.0f} ms" if all(a in self.lists for a in asks) else \
                "250 ms and the lists' time"
            print(f"FAIL {name}: the window stopped answering: {error.call} had no answer for "
                  f"{error.waited:.1f} s (the cap; budget {budget}); "
                  f"{MainThreads.describe(before, after, time.monotonic() - start)}", flush=True)
            raise
        return {"name": name, "asks": asks, "waited": self.session.longest, "wall": self.session.longest_wall,
                "ran": self.session.longest_ran, "call": self.session.longest_call,
                "problem": problem, "before": before, "after": self.threads.sample(),
                "elapsed": time.monotonic() - start}

    def reach(self, act, ready=None, asks=()):
        """Brings the window somewhere without judging the wait; NotDrawn
        when it did not get there."""
        result = self.measure("going back to measure a step again", act, ready, asks)
        if result["problem"] is not None:
            raise NotDrawn(result["problem"])

    def step(self, name, act, ready=None, asks=(), settle=SETTLE, judge=True, back=None, again=None):
        """One step, judged against its budget (by judge(), later when the
        lists' times are not known yet). A step over its budget is measured
        again: back() first returns the window to where the step began
        (without a judge) and then again() (act, unless given) runs as act
        did; without back, act is simply done again."""
        result = self.measure(name, act, ready, asks, settle)

        def retry(asks):
            if back is not None:
                back()
            return self.measure(name, again or act, ready, asks, settle)

        result["retry"] = retry
        if judge:
            self.judge(result)
        return result

    def figure(self, result):
        """The longest wait of a try as the report shows it."""
        waited, queued = result["waited"], result["wall"] - result["waited"]
        return f"{waited * 1000:.0f} ms" + (f" (+{queued * 1000:.0f} ms waiting for a CPU)" if queued >= 0.0005 else "")

    def tries(self, result, budget):
        """The step's tries: the first, and while each is over its budget and
        drawn, up to TRIES in all. A step that cannot be measured again says
        why and keeps the tries it has."""
        tries = [result]
        while tries[-1]["waited"] > budget and tries[-1]["problem"] is None and len(tries) < TRIES:
            print(f"     {result['name']}: try {len(tries)} waited {self.figure(tries[-1])} "
                  f"({tries[-1]['call']}; budget {budget * 1000:.0f} ms): measured again", flush=True)
            try:
                tries.append(result["retry"](result["asks"]))
            except (NotDrawn, WebDriverError) as error:
                print(f"     {result['name']}: cannot be measured again: {error}", flush=True)
                break
        return tries

    def judge(self, result):
        """Passes a step when one of its tries kept within its budget and it
        was drawn; a step over its budget is measured again (tries), so a
        moment when the machine's other work held the window does not fail
        it, and a stall that comes every time does."""
        budget = self.budget(result["asks"])
        tries = self.tries(result, budget)
        result = tries[-1]
        name, waited, call = result["name"], result["waited"], result["call"]
        wait = self.figure(result)
        detail = f"longest wait {wait}, {call}; budget {budget * 1000:.0f} ms"
        if waited > budget:
            self.failed += 1
            ran = " and ".join(f"the {who}'s main thread ran {main * 1000:.0f} ms (all its threads {whole * 1000:.0f} ms)"
                               for who, (main, whole) in zip(("program", "page"), result["ran"]))
            each = "" if len(tries) == 1 else \
                f" in each of {len(tries)} tries ({', '.join(self.figure(t) for t in tries)})"
            print(f"FAIL {name}: the window did not answer for {wait} ({call}; budget {budget * 1000:.0f} ms){each}; "
                  f"meanwhile {ran or 'no main thread was found'}", flush=True)
        elif result["problem"] is None:
            self.passed += 1
            again = "" if len(tries) == 1 else f", try {len(tries)}"
            print(f"ok   {name} ({detail}{again})", flush=True)
        if result["problem"] is not None:
            self.failed += 1
            print(f"FAIL {name}: {result['problem']} ({detail})", flush=True)
            slug = re.sub(r"[^a-z0-9]+", "-", name.lower()).strip("-")
            self.session.screenshot(self.artifacts / f"walk-failed-{slug}.png")

    # --- steps made of steps -----------------------------------------------

    def sidebar(self, view):
        """Shows a screen of the sidebar, drawn, without a judge."""
        label, drawn, asks = SIDEBAR[view]
        self.reach(lambda: self.click(f"//nav//button[normalize-space()='{label}']"), lambda: self.exists(drawn), asks)

    def nav(self, label, ready, asks=()):
        # Measured again from the screen it left (from the dashboard when it
        # left one the sidebar does not show).
        came = self.js("return document.querySelector('main')?.dataset.view ?? null;")
        if came not in SIDEBAR or SIDEBAR[came][0] == label:
            came = "dashboard" if label != "Dashboard" else "analytics"
        self.step(f"{label} from the sidebar", lambda: self.click(f"//nav//button[normalize-space()='{label}']"),
                  ready, asks, back=lambda: self.sidebar(came))

    def real_click(self, element):
        """A click as a person makes it, through the X server."""
        left, top, width, height = self.js(RECT, {ELEMENT: element})
        x, y = self.origin[0] + int(left + width / 2), self.origin[1] + int(top + height / 2)
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)
        return left + self.origin[0], width

    def new_popup(self, before, left, width):
        """A pop-up shown since `before` under the control at left..left+width."""
        for popup in self.screen.popups():
            if popup[0] not in before and popup[1] < left + width and popup[1] + popup[3] > left:
                return popup
        return None

    def close_popup(self, popup, name):
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        deadline = time.monotonic() + self.cap
        while any(p[0] == popup[0] for p in self.screen.popups()):
            if time.monotonic() > deadline:
                raise Unanswered(f"Escape on {name}", self.cap)
            time.sleep(0.005)

    def drop_down(self, name, xpath):
        """Opens a native drop-down with a click, waits for its menu and
        closes it with Escape; the wait for the menu counts as a wait of
        the window."""

        def act():
            element = self.find(xpath)
            before = {p[0] for p in self.screen.popups()}
            left, width = self.real_click(element)
            clicked = self.session.watch.start()
            deadline = clicked[0] + OUTCOME_WAIT
            popup = self.new_popup(before, left, width)
            while popup is None and time.monotonic() < deadline:
                time.sleep(0.005)
                popup = self.new_popup(before, left, width)
            if popup is None:
                self.session.title()  # waits while the window is busy
                popup = self.new_popup(before, left, width)
            if popup is None:
                raise NotDrawn("its menu did not open")
            self.session.note(clicked, "the drop-down's menu to show")
            self.close_popup(popup, name)

        self.step(f"{name}: the drop-down opens and closes", act)

    # --- the screens -------------------------------------------------------

    def measure_lists(self):
        """The whole lists the screens ask for, through the bridge in this
        window, three times each: the median is the list's allowance."""
        for name, args in (("list_receipts", {"query": {}}), ("list_clients", {"search": ""}),
                           ("list_orgs", {}), ("list_places", {})):
            runs = [self.session.execute_async(TIME_LIST, name, args) for _ in range(3)]
            if any("error" in run for run in runs):
                raise RuntimeError(f"{name}: {runs}")
            runs.sort(key=lambda run: run["ms"])
            self.lists[name] = runs[1]
            times = " / ".join(f"{run['ms']:.0f}" for run in runs)
            print(f"     {name}: {runs[1]['count']} rows, the whole bridge call {times} ms", flush=True)

    def restart_page(self):
        """The page started anew in the same window: the start measured
        again, until its new document answers (the driver may refuse a call
        while one document gives way to the next)."""
        self.js("window.__walkBefore = true; location.reload();")
        deadline = time.monotonic() + OUTCOME_WAIT
        while True:
            try:
                if self.js("return window.__walkBefore !== true && document.querySelector('main') !== null;"):
                    return
            except WebDriverError:
                pass
            if time.monotonic() > deadline:
                raise NotDrawn("the page did not start again")

    def footer_starts(self, prefix):
        return lambda: (self.text(FOOTER) or "").startswith(prefix)

    def dashboard(self):
        """The start, probed from the session's first answer until the
        dashboard is drawn and has settled; judged once the lists' times
        are known."""
        start = self.step("the dashboard at the start", None,
                          lambda: self.exists("//main//*[@data-testid='recent-receipts']"),
                          asks=("list_receipts",), judge=False, again=self.restart_page)
        print("     the whole lists the screens ask for:", flush=True)
        self.measure_lists()
        self.judge(start)

    def analytics(self):
        self.nav("Analytics", lambda: self.exists("//main//*[@data-testid='fy-amount']"))
        self.nav("Dashboard", lambda: self.exists("//main[@data-view='dashboard']//*[@data-testid='recent-receipts']"),
                 asks=("list_receipts",))

    def receipt_form(self, name, act, heading, back, asks=("list_clients",)):
        """Opens the receipt form and checks it is ready to type in."""
        self.step(f"{name}: the form is ready to type in", act, lambda: self.form_ready(heading), asks, back=back)

    def new_receipt(self):
        new = lambda: self.click("//aside//button[normalize-space()='New Receipt']")
        self.receipt_form("New Receipt", new, "New receipt", self.cancel_form)

        # A key in "Client name": the field takes it and offers its suggestions,
        # in a list drawn by the page or in the web view's own pop-up. The
        # field is clicked and the key pressed through the X server, as a
        # person does: the web view offers its pop-up only in a window that
        # has the keyboard, which the driver's own keys do not give it.
        field = {}

        def type_key():
            element = self.find(CLIENT_NAME)
            field["before"] = {p[0] for p in self.screen.popups()}
            field["left"], field["width"] = self.real_click(element)
            subprocess.run(["xdotool", "type", "R"], check=True)

        def suggestions():
            if self.js("return document.activeElement?.value") != "R":
                return False
            if self.js(PAGE_OPTIONS) > 0:
                field["shown"] = "page"
                return True
            popup = self.new_popup(field["before"], field["left"], field["width"])
            if popup is not None:
                field["shown"] = "popup"
                field["popup"] = popup
            return popup is not None

        def emptied():
            subprocess.run(["xdotool", "key", "Escape"], check=True)
            self.type(CLIENT_NAME, "")

        self.step("Client name: a key typed, its suggestions drawn", type_key, suggestions,
                  back=lambda: self.reach(emptied, lambda: self.js("return document.activeElement?.value") == ""))
        if field.get("shown"):
            self.shot("walk-form-suggestions")
            print(f"     the suggestions are drawn {'by the page' if field['shown'] == 'page' else 'in a pop-up'}")

        def closed():
            return self.js(PAGE_OPTIONS) == 0 and (
                "popup" not in field or all(p[0] != field["popup"][0] for p in self.screen.popups()))

        self.step("Client name: Escape closes the suggestions",
                  lambda: subprocess.run(["xdotool", "key", "Escape"], check=True), closed,
                  back=lambda: (self.reach(emptied), self.reach(type_key, suggestions)))
        for label in ("Service", "Payment mode", "Payment status"):
            self.drop_down(f"the form's {label}", f"//main//label[.//span[normalize-space()='{label}']]//select")
        self.step("Cancel leaves the form for the dashboard", lambda: self.click("//main//button[normalize-space()='Cancel']"),
                  lambda: self.exists("//main[@data-view='dashboard']//*[@data-testid='recent-receipts']"),
                  asks=("list_receipts",), back=lambda: self.open_form(new, "New receipt"))

    def form_ready(self, heading):
        return self.js("const h = document.querySelector('main h1');"
                       " return h !== null && h.textContent === arguments[0]"
                       " && document.activeElement?.tagName === 'INPUT'"
                       " && document.activeElement.closest('label')?.textContent.startsWith('Client name');",
                       heading)

    def open_form(self, act, heading):
        self.reach(act, lambda: self.form_ready(heading), ("list_clients",))

    def cancel_form(self):
        self.reach(lambda: self.click("//main//button[normalize-space()='Cancel']"),
                   lambda: self.exists(SIDEBAR["dashboard"][1]), ("list_receipts",))

    def there_and_back(self, there, back):
        """Two steps that undo each other, (name, act, ready, asks) each: a
        try again of one goes back by the other first."""
        self.step(*there, back=lambda: self.reach(*back[1:]))
        self.step(*back, back=lambda: self.reach(*there[1:]))

    def receipts(self):
        receipts = self.lists["list_receipts"]
        footer = lambda: self.text(FOOTER) or ""
        full = lambda: re.match(rf"{receipts['count']} receipts(?! )", footer()) is not None
        self.nav("Receipts", full, asks=("list_receipts",))
        search = "//main//input[@type='search']"
        matching = lambda: re.match(r"\d+ receipts? matching", footer()) is not None
        self.there_and_back(("Receipts: a search typed", lambda: self.type(search, "Sharma"), matching, ("list_receipts",)),
                            ("Receipts: the search cleared", lambda: self.type(search, ""), full, ("list_receipts",)))
        lowest = "//main//input[@placeholder='Min ₹']"
        self.step("Receipts: the filters shown", lambda: self.click("//main//button[normalize-space()='Filters']"),
                  lambda: self.exists(lowest),
                  back=lambda: self.reach(lambda: self.click("//main//button[normalize-space()='Hide filters']"),
                                          lambda: not self.exists(lowest)))
        self.there_and_back(("Receipts: a lowest amount", lambda: self.type(lowest, "5000"), matching, ("list_receipts",)),
                            ("Receipts: the lowest amount cleared", lambda: self.type(lowest, ""), full, ("list_receipts",)))
        self.step("Receipts: the filters hidden", lambda: self.click("//main//button[normalize-space()='Hide filters']"),
                  lambda: not self.exists(lowest),
                  back=lambda: self.reach(lambda: self.click("//main//button[normalize-space()='Filters']"),
                                          lambda: self.exists(lowest)))
        unpaid = "//main//button[normalize-space()='Unpaid only']"
        self.there_and_back(("Receipts: Unpaid only", lambda: self.click(unpaid),
                             lambda: re.match(r"\d+ receipts? unpaid", footer()) is not None, ()),
                            ("Receipts: Unpaid only again, every receipt", lambda: self.click(unpaid), full, ()))
        self.mark_paid_halfway()

        last = receipts["last"]

        def to_end():
            # The keys scroll what holds the place last clicked: the list's head.
            self.click(table_head("Date", "No."))
            self.press("End")

        at_end = lambda: self.js(IN_VIEW, f"main [data-receipt='{last}']") and self.js(IN_VIEW, FOOTER)
        at_start = lambda: self.js(IN_VIEW, "[data-receipt]")
        self.step("Receipts: End, the last receipt and the footer drawn", to_end, at_end,
                  back=lambda: self.reach(lambda: self.press("Home"), at_start))
        self.shot("walk-receipts-end")
        self.step("Receipts: Home, the first receipt in view", lambda: self.press("Home"), at_start,
                  back=lambda: self.reach(to_end, at_end))

    def unpaid_in_view(self):
        """The number of an unpaid line in view, scrolling down a screenful
        at a time until one shows; None when none does."""
        for _ in range(20):
            number = self.js(UNPAID_IN_VIEW)
            if number is not None:
                return number
            self.js("document.querySelector('main').scrollBy(0, innerHeight / 2);")
            time.sleep(0.2)
        return None

    def mark_paid_halfway(self):
        """"Mark paid" on an unpaid line halfway down the list, clicked as a
        person clicks it: its message ("RCP-… marked paid.") is seen where
        the click was, not after the last line, millions of pixels lower.
        A try again marks the next unpaid line it finds."""
        self.step("Receipts: halfway down the list", lambda: self.js(HALFWAY), lambda: self.js(LINE_IN_VIEW))
        marked = {"number": self.unpaid_in_view()}
        if marked["number"] is None:
            self.check("an unpaid line near the middle of the list", False)
            return

        def mark():
            marked["number"] = marked["number"] or self.unpaid_in_view()
            self.real_click(self.find(f"//main//*[@data-receipt='{marked['number']}']//button[@title='Mark paid']"))

        def next_line():
            marked["number"] = None

        self.step("Receipts: Mark paid on a line, its message in view", mark,
                  lambda: self.js(MESSAGE_IN_VIEW, f"{marked['number']} marked paid."), asks=("list_receipts",),
                  back=next_line)
        self.shot("walk-receipts-message")

    def templates(self):
        self.nav("Templates", lambda: self.exists("//main//*[@data-template]")
                 and self.exists(f"{PREVIEW}[@aria-label='Template preview']//canvas"), asks=("list_receipts",))
        status = "[data-testid=template-status]"
        footer_line = "//main//label[.//span[normalize-space()='Footer line']]//input"
        held = self.js("return arguments[0].value;", {ELEMENT: self.find(footer_line)})
        self.step("Templates: the footer line edited, the preview drawn again",
                  lambda: self.type(footer_line, "With thanks."),
                  lambda: self.text(status) == "Unsaved changes", settle=1.5,
                  back=lambda: self.reach(lambda: self.type(footer_line, held)))
        edits = iter(range(1, TRIES))  # each try again saves a change of its own
        self.step("Templates: Save template", lambda: self.click("//main//button[normalize-space()='Save template']"),
                  lambda: self.text(status) == "Saved.",
                  back=lambda: self.reach(lambda: self.type(footer_line, f"With thanks ({next(edits)})."),
                                          lambda: self.text(status) == "Unsaved changes"))
        templates = lambda: len(self.session.command("POST", "/elements", {"using": "css selector", "value": "main [data-template]"}))
        count = {}

        def new_template():
            # Each try adds one more, so each counts from what it found.
            count["before"] = templates()
            self.click("//main//button[normalize-space()='New template']")

        self.step("Templates: New template", new_template, lambda: templates() == count["before"] + 1, settle=1.5)

    def open_first_receipt(self, name):
        first = {}

        def act():
            first["number"] = self.js("return document.querySelector('main [data-receipt]').dataset.receipt;")
            self.click("(//main//*[@data-receipt])[1]")

        self.step(name, act, lambda: self.text("main h1") == first["number"]
                  and self.exists(f"{PREVIEW}[@aria-label='Receipt preview']//canvas"), settle=1.5,
                  back=lambda: self.sidebar("list"))

    def receipt_detail(self):
        receipts = self.lists["list_receipts"]
        ready = lambda: re.match(rf"{receipts['count']} receipts(?! )", self.text(FOOTER) or "") is not None
        self.nav("Receipts", ready, asks=("list_receipts",))
        self.open_first_receipt("a receipt's detail with its preview")
        if self.exists("//main//select[@aria-label='Receipt template']"):
            self.drop_down("the detail's template choice", "//main//select[@aria-label='Receipt template']")
        else:
            print("     one template: the detail offers no choice to open")

    def to_first_receipt(self):
        """The first receipt's detail, without a judge."""
        self.sidebar("list")
        number = self.js("return document.querySelector('main [data-receipt]').dataset.receipt;")
        self.reach(lambda: self.click("(//main//*[@data-receipt])[1]"),
                   lambda: self.text("main h1") == number
                   and self.exists("//main//button[normalize-space()='Duplicate']"))

    def duplicate_and_edit(self):
        receipts = self.lists["list_receipts"]
        ready = lambda: re.match(rf"{receipts['count']} receipts(?! )", self.text(FOOTER) or "") is not None
        if self.text("main h1") is None or not self.exists("//main//button[normalize-space()='Duplicate']"):
            self.nav("Receipts", ready, asks=("list_receipts",))
            self.open_first_receipt("a receipt's detail")
        duplicate = lambda: self.click("//main//button[normalize-space()='Duplicate']")
        self.receipt_form("Duplicate", duplicate, "Repeat receipt",
                          lambda: (self.cancel_form(), self.to_first_receipt()))
        self.step("Cancel leaves the repeat for the dashboard",
                  lambda: self.click("//main//button[normalize-space()='Cancel']"),
                  lambda: self.exists("//main[@data-view='dashboard']//*[@data-testid='recent-receipts']"),
                  asks=("list_receipts",),
                  back=lambda: (self.to_first_receipt(), self.open_form(duplicate, "Repeat receipt")))
        self.nav("Receipts", ready, asks=("list_receipts",))
        self.open_first_receipt("the receipt's detail again")
        number = self.text("main h1")
        edit = lambda: self.click("//main//button[normalize-space()='Edit']")
        self.receipt_form("Edit", edit, f"Edit {number}", lambda: (self.cancel_form(), self.to_first_receipt()))
        self.step("Cancel leaves the edit for the dashboard",
                  lambda: self.click("//main//button[normalize-space()='Cancel']"),
                  lambda: self.exists("//main[@data-view='dashboard']//*[@data-testid='recent-receipts']"),
                  asks=("list_receipts",),
                  back=lambda: (self.to_first_receipt(), self.open_form(edit, f"Edit {number}")))

    def directory_form(self, name, open_xpath, title_test, selects):
        opened = lambda: self.js("return [...document.querySelectorAll('main form[aria-label]')]"
                                 ".some((f) => f.getAttribute('aria-label')" + title_test + ");")
        closed = lambda: not self.exists("//main//form")
        cancel = lambda: self.click("//main//form//button[normalize-space()='Cancel']")
        self.step(f"{name}: the form opens", lambda: self.click(open_xpath), opened,
                  back=lambda: self.reach(cancel, closed))
        for label in selects:
            self.drop_down(f"{name}: {label}", f"//main//form//label[.//span[normalize-space()='{label}']]//select")
        self.step(f"{name}: Cancel", cancel, closed, back=lambda: self.reach(lambda: self.click(open_xpath), opened))

    def table_end(self, name, attribute, last, head):
        def to_end():
            self.click(table_head(*head))
            self.press("End")

        self.there_and_back((f"{name}: End, the last line drawn", to_end,
                             lambda: self.js(IN_VIEW, f"main [{attribute}='{last}']"), ()),
                            (f"{name}: Home", lambda: self.press("Home"), lambda: self.js(IN_VIEW, f"[{attribute}]"), ()))

    def directory(self):
        people = self.lists["list_clients"]
        count = lambda: self.text("main [role=tab] span")
        self.nav("Directory", lambda: self.exists("//main//*[@data-client]") and count() == str(people["count"]),
                 asks=("list_clients", "list_orgs", "list_places"))
        search = "//main//input[@aria-label='Search people']"
        self.there_and_back(("People: a search typed", lambda: self.type(search, "Sharma"),
                             lambda: count() not in (None, str(people["count"])), ("list_clients",)),
                            ("People: the search cleared", lambda: self.type(search, ""),
                             lambda: count() == str(people["count"]), ("list_clients",)))
        self.table_end("People", "data-client", people["last"], ("Name", "PAN"))
        self.directory_form("New person", "//main//button[normalize-space()='+ Add person']",
                            " === 'New person'", ("Organisation", "Place"))
        self.directory_form("A person edited", "(//main//*[@data-client])[1]//button[normalize-space()='Edit']",
                            ".startsWith('Edit — ')", ("Organisation", "Place"))
        tab_click = lambda tab: self.click(f"//main//*[@role='tab'][starts-with(normalize-space(), '{tab}')]")
        for tab, attribute, kind, selects, head, before in (
                ("Organisations", "data-org", "organisation", (), ("Name", "Places"), ("People", "data-client")),
                ("Places", "data-place", "place", ("Organisation",), ("Name", "Organisation"), ("Organisations", "data-org"))):
            rows = self.lists["list_orgs" if attribute == "data-org" else "list_places"]
            self.step(f"the {tab} tab", lambda tab=tab: tab_click(tab),
                      lambda attribute=attribute: self.exists(f"//main//*[@{attribute}]"),
                      back=lambda before=before: self.reach(lambda: tab_click(before[0]),
                                                            lambda: self.exists(f"//main//*[@{before[1]}]")))
            self.table_end(tab, attribute, rows["last"], head)
            self.directory_form(f"New {kind}", f"//main//button[normalize-space()='+ Add {kind}']",
                                f" === 'New {kind}'", selects)
            self.directory_form(f"A {kind} edited", f"(//main//*[@{attribute}])[1]//button[normalize-space()='Edit']",
                                ".startsWith('Edit — ')", selects)

    def settings(self):
        self.nav("Settings", lambda: self.exists("//main//*[@role='radiogroup'][@aria-label='Settings section']"))
        sections = ("Business", "Services", "Appearance", "Data", "Updates")
        section = lambda label: self.click(f"//main//*[@aria-label='Settings section']//button[normalize-space()='{label}']")
        shown = lambda: self.js("const s = [...document.querySelectorAll('main [data-section]')].find((e) => !e.hidden);"
                                " return s ? s.dataset.section : null;")
        for i, label in enumerate(sections):
            # Measured again from the section before it (the last for the first).
            other = sections[i - 1]
            self.step(f"Settings: {label}", lambda label=label: section(label),
                      lambda label=label: shown() == label.lower(),
                      back=lambda other=other: self.reach(lambda: section(other), lambda: shown() == other.lower()))


PARTS = ("dashboard", "analytics", "new_receipt", "receipts", "templates", "receipt_detail",
         "duplicate_and_edit", "directory", "settings")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    parser.add_argument("--driver-pid", type=int, required=True)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--cap", type=float, default=20.0,
                        help="seconds a call may go unanswered before the walk ends")
    parser.add_argument("--skip", default="", help="parts left out, e.g. new_receipt,receipt_detail")
    options = parser.parse_args()
    artifacts = pathlib.Path(options.artifacts)
    artifacts.mkdir(parents=True, exist_ok=True)
    skipped = {name for name in options.skip.split(",") if name}
    unknown = skipped - set(PARTS)
    if unknown:
        parser.error(f"unknown parts {sorted(unknown)}; the parts are {', '.join(PARTS)}")

    started = time.monotonic()
    session = TimedSession(options.driver, options.binary, options.cap)
    pid = program_pid(options.driver_pid, options.binary)
    if pid is None:
        print("FAIL the program's process was not found below the driver")
        return 1
    walk = Walk(session, pid, options.driver_pid, options.cap, artifacts)
    stopped = False
    try:
        load = os.getloadavg()
        print(f"     load average {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}; the program started in "
              f"{time.monotonic() - started:.1f} s", flush=True)
        walk.dashboard()
        for part in PARTS[1:]:
            if part not in skipped:
                getattr(walk, part)()
    except Unanswered:
        stopped = True
        walk.shot("walk-stopped")
        print("     the walk stops here: the window does not answer", flush=True)
        # The program is ended by its process id: it would not answer a
        # closing session, and the driver would wait for it.
        for signal_number, wait in ((signal.SIGTERM, 3), (signal.SIGKILL, 3)):
            try:
                os.kill(pid, signal_number)
            except ProcessLookupError:
                break
            deadline = time.monotonic() + wait
            while time.monotonic() < deadline and pathlib.Path(f"/proc/{pid}").exists():
                time.sleep(0.1)
    finally:
        if not stopped:
            session.close()
        walk.screen.close()
    print(f"     the walk took {time.monotonic() - started:.0f} s")
    print(f"{walk.passed} passed, {walk.failed} failed")
    return 1 if walk.failed else 0


if __name__ == "__main__":
    sys.exit(main())
