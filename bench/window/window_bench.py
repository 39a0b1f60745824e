#!/usr/bin/env python3
"""The real window at scale: for each seeded size, the answers through
`quorvi-invoke --stdio`, then the program itself under Xvfb, driven through
WebKitWebDriver: start to the dashboard drawn, a click on Receipts (twice),
Directory and Analytics to the screen drawn, and the memory (PSS) of the
program and its web processes after each. Time marks are taken inside the
page (performance.now() in a MutationObserver and the next frame), not from
screenshots. Then, at 1,000, 3,000 and 10,000 people, the receipt form and
the list's end, timed from outside (the form's suggestions may be the web
view's own pop-up, which the page cannot see): "New Receipt" to the form
ready, a key in "Client name" to its suggestions drawn, End in the receipts
list to its footer drawn. Last the previews, a change to the new picture on
the screen and how long the page's thread was held meanwhile: "Mark unpaid"
in a receipt's detail and a key in the templates' "Document label". With
--render-repeats, a receipt's render in the page's layout worker: a Latin
receipt and a Tamil one, the first time (its fonts fetched) and again.
Started by bench/window/run.sh, which brings up Xvfb and the driver."""
import argparse
import json
import os
import pathlib
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "desktop"))
from processes import children, cpu_wait, process_start, program_pid, pss_kib, web_process  # noqa: E402
import preview  # noqa: E402
from screen import Screen  # noqa: E402
from drawn import IN_VIEW_FUNCTION  # noqa: E402
from webdriver import Session, WebDriverError  # noqa: E402

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"

# What counts as a screen drawn. A selector: the first element matching it in
# the main area, painted. None: the main area holds content and has not
# changed for QUIET_MS (the last change before that quiet, painted).
DRAWN = {
    "dashboard": "[data-testid=recent-receipts]",  # its last part, after the whole list
    "list": "[data-receipt]",
    "directory": "[data-client]",
    "analytics": "[data-testid=fy-amount]",
}
NAV_LABEL = {"dashboard": "Dashboard", "list": "Receipts", "directory": "Directory",
             "analytics": "Analytics"}
QUIET_MS = 400

# Installed before a click (or at start): notes the click, every change of the
# main area and the frame after the screen is drawn.
WATCH = """
const [selector, sinceStart] = arguments;
const state = { click: sinceStart ? 0 : null, first: null, last: null, painted: null,
                lastPainted: null, present: false, installed: performance.now() };
window.__bench = state;
const paintedAfter = (key) => requestAnimationFrame(() => setTimeout(() => {
  state[key] = performance.now();
}, 0));
const drawn = () => {
  const main = document.querySelector('main');
  if (main === null) return false;
  return selector ? main.querySelector(selector) !== null : main.firstElementChild !== null;
};
if (sinceStart && drawn()) { state.present = true; }
if (!sinceStart) {
  document.addEventListener('click', () => { state.click = performance.now(); },
                            { capture: true, once: true });
}
const observer = new MutationObserver((records) => {
  if (state.click === null) return;
  // Only what changes in the main area counts (the navigation lights up too).
  if (!records.some((r) => r.target.closest && r.target.closest('main') !== null
                           || r.target.nodeType === 3 && r.target.parentElement?.closest('main'))) return;
  const now = performance.now();
  state.last = now;
  paintedAfter('lastPainted');
  if (state.first === null && drawn()) {
    state.first = now;
    paintedAfter('painted');
  }
});
observer.observe(document.documentElement, { childList: true, subtree: true, characterData: true, attributes: true });
state.stop = () => observer.disconnect();
"""

READ = "const s = window.__bench; return s ? {click: s.click, first: s.first, last: s.last," \
       " painted: s.painted, lastPainted: s.lastPainted, present: s.present," \
       " installed: s.installed," \
       " now: performance.now(), origin: performance.timeOrigin} : null;"

# One command as the command layer makes it: the whole bridge call, from the
# call to the answer's value in the page (core, answer text, and the memfd
# and the page extension's parse, or the reply's text and the page's parse).
ROAD = """
const [name, args, done] = arguments;
(async () => {
  const t0 = performance.now();
  await window.__QUORVI_BRIDGE__.invoke(name, args);
  done({ invoke: performance.now() - t0 });
})().catch((error) => done({ error: String(error) }));
"""


def pss_mib(pid):
    return pss_kib(pid) / 1024


def pss_by_process_mib(pid):
    """PSS of each process of the tree, by its name."""
    found = {}
    for p in [pid] + children(pid):
        try:
            name = pathlib.Path(f"/proc/{p}/comm").read_text().strip()
            for line in pathlib.Path(f"/proc/{p}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    found[name] = found.get(name, 0) + int(line.split()[1]) / 1024
        except OSError:
            pass
    return found


# --- the answers through quorvi-invoke ----------------------------------------

STDIO_CASES = [
    ("list_receipts", {"query": {}}),
    ("list_clients", {}),
    ("get_reminders", {}),
    ("get_analytics", {}),
    # The start's check of the ledger (the engine's quick_check), which the
    # page asks for once the dashboard is drawn: the window is held for it.
    ("check_ledger", {}),
]


class LineReader:
    """Reads answer lines into one buffer kept from answer to answer. Python's
    own readline() gathers a line of 21 MB from pieces, and on a machine where
    fresh memory is slow that alone took 50-200 ms of the time to the line."""

    def __init__(self, fd):
        self.fd = fd
        self.buffer = bytearray(1 << 20)
        self.start = self.end = 0  # bytes read but not yet handed out

    def readline(self):
        """The next line as a view into the buffer, good until the next read."""
        scanned = self.start
        while True:
            newline = self.buffer.find(b"\n", scanned, self.end)
            if newline >= 0:
                line = memoryview(self.buffer)[self.start:newline + 1]
                self.start = newline + 1
                return line
            scanned = self.end
            if self.start > 0:  # what is left moves to the front
                left = self.end - self.start
                self.buffer[:left] = self.buffer[self.start:self.end]
                self.start, self.end, scanned = 0, left, left
            if self.end == len(self.buffer):
                self.buffer.extend(bytes(len(self.buffer)))
            got = os.readv(self.fd, [memoryview(self.buffer)[self.end:]])
            if got == 0:
                return memoryview(self.buffer)[self.start:self.end]
            self.end += got


def stdio_times(invoke, env, repeats):
    """Best time to the answer line of each case, in ms, and the answer's size."""
    process = subprocess.Popen([invoke, "--stdio"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               env=env, bufsize=0)
    reader = LineReader(process.stdout.fileno())
    results = {}
    try:
        def call(name, args):
            line = (json.dumps({"cmd": name, "args": args}) + "\n").encode()
            start = time.perf_counter()
            process.stdin.write(line)
            line = reader.readline()
            elapsed = (time.perf_counter() - start) * 1000
            if bytes(line[:6]) != b'{"ok":':
                raise RuntimeError(f"{name} failed: {bytes(line[:200])!r}")
            return elapsed, len(line) - 8  # less {"ok": } and the line feed
        call("get_stats", {})  # the first call pays for loading the program's pages
        for name, args in STDIO_CASES:
            best, size = None, 0
            for _ in range(repeats):
                elapsed, size = call(name, args)
                best = elapsed if best is None else min(best, elapsed)
            results[name] = (best, size)
    finally:
        process.stdin.close()
        process.wait()
    return results


def one_shot_peak_mib(invoke, env, name, args):
    """Peak resident memory of one `quorvi-invoke NAME ARGS` run, as GNU time
    reports it (a child forked from this script would count its size too)."""
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%M", invoke, name,
                        json.dumps(args)], stdout=subprocess.DEVNULL, env=env, check=True)
        return int(report.read().split()[-1]) / 1024


# --- the window -----------------------------------------------------------------

class Window:
    def __init__(self, driver, driver_pid, launcher, binary):
        self.session = Session(driver, {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": launcher, "args": ["--automation"]}}})
        self.pid = program_pid(driver_pid, binary)
        if self.pid is None:
            raise RuntimeError("the program's process was not found below the driver")

    def close(self):
        self.session.close()

    def watch(self, view, since_start=False):
        self.session.execute(WATCH, DRAWN[view], since_start)

    def click_nav(self, view):
        found = self.session.command("POST", "/element", {
            "using": "xpath",
            "value": f"//nav//button[normalize-space()='{NAV_LABEL[view]}']"})
        self.session.command("POST", f"/element/{found[ELEMENT]}/click", {})

    def wait_drawn(self, view, timeout=30):
        """ms from the click (or the page's start) to the screen drawn, or None."""
        deadline = time.time() + timeout
        selector = DRAWN[view]
        state = None
        while time.time() < deadline:
            state = self.session.execute(READ)
            if selector is not None:
                if state["painted"] is not None:
                    break
            elif state["lastPainted"] is not None and state["now"] - state["last"] > QUIET_MS:
                break
            time.sleep(0.05)
        else:
            return None, state
        self.session.execute("window.__bench.stop();")
        end = state["painted"] if selector is not None else state["lastPainted"]
        if selector is None and state["first"] is None:
            return None, state  # the main area stayed empty: nothing drawn
        return end - state["click"], state

    def settle(self, seconds=1.5):
        time.sleep(seconds)

    def road(self, name, args):
        return self.session.execute_async(ROAD, name, args)


def fresh_data(options, db):
    """The program's data folder holding a fresh copy of `db` alone."""
    data = pathlib.Path(options.data_home) / "com.nalvern.billing"
    if data.exists():
        shutil.rmtree(data)
    data.mkdir(parents=True)
    shutil.copyfile(db, data / "receipts.db")


def measure_window(options, size, db):
    fresh_data(options, db)
    row = {}
    window = Window(options.driver, options.driver_pid, options.launcher, options.binary)
    try:
        # The page is loaded when the session starts; the dashboard may already
        # be drawn by then, which makes the figure an upper bound.
        window.watch("dashboard", since_start=True)
        elapsed, state = window.wait_drawn("dashboard", timeout=10)
        started = process_start(window.pid)
        if state and state["painted"] is not None:
            row["dashboard"] = ("", ((state["origin"] + state["painted"]) / 1000 - started) * 1000)
        elif state and state["present"]:
            row["dashboard"] = ("<=", ((state["origin"] + state["installed"]) / 1000 - started) * 1000)
        else:
            row["dashboard"] = None
        window.settle()
        row["pss_start"] = pss_mib(window.pid)
        row["split_start"] = pss_by_process_mib(window.pid)
        for turn in (1, 2):
            window.watch("list")
            window.click_nav("list")
            row[f"list{turn}"], _ = window.wait_drawn("list")
            window.settle()
            row[f"pss_list{turn}"] = pss_mib(window.pid)
            row[f"split_list{turn}"] = pss_by_process_mib(window.pid)
            window.click_nav("dashboard")
            window.settle(0.5)
        for view in ("directory", "analytics"):
            window.watch(view)
            window.click_nav(view)
            row[view], _ = window.wait_drawn(view, timeout=10)
            window.settle()
            row[f"pss_{view}"] = pss_mib(window.pid)
        row["road"] = window.road("list_receipts", {"query": {}})
        row["road_clients"] = window.road("list_clients", {})
    finally:
        window.close()
        time.sleep(1)
    return row


# --- the receipt form and the list's end, timed from outside -----------------

# The client-name field holds the keyboard: a true answer to this also says
# that the program's and the page's main threads are free to take a key.
CLIENT_FOCUSED = """
const a = document.activeElement;
return a !== null && a.tagName === 'INPUT'
  && (a.closest('label')?.textContent.startsWith('Client name') ?? false);
"""

# After the page's next frame: the field's text and the suggestions the page
# draws itself (a list of role=option), if it does.
FIELD_AFTER_FRAME = """
const done = arguments[arguments.length - 1];
requestAnimationFrame(() => setTimeout(() => {
  const a = document.activeElement;
  done({ value: a ? a.value : null,
         options: document.querySelectorAll('main [role=listbox] [role=option], main [role=option]').length });
}, 0));
"""

# After the page's next frame: the last receipt's line and the footer with
# the totals within the view of every box that scrolls or clips them.
END_AFTER_FRAME = IN_VIEW_FUNCTION + """
const [last, done] = arguments;
requestAnimationFrame(() => setTimeout(() => {
  done(inView(document.querySelector(`main [data-receipt="${last}"]`))
       && inView(document.querySelector('[data-testid=receipts-footer]')));
}, 0));
"""

RECT = """
const e = arguments[0];
e.scrollIntoView({ block: 'center' });
const r = e.getBoundingClientRect();
return [r.left, r.top, r.width, r.height];
"""


class Stalled(Exception):
    """The window did not answer within the cap."""


# A probe answered later than this is a window that was not answering; a
# result counts once the window has answered promptly for QUIET_S after it.
SLOW_S = 0.1
QUIET_S = 1.5


class FormWindow(Window):
    """A window whose driver calls give up after `cap` seconds: the receipt
    form froze the window for minutes at a few thousand people."""

    def __init__(self, driver, driver_pid, launcher, binary, cap):
        super().__init__(driver, driver_pid, launcher, binary)
        self.driver_pid = driver_pid
        self.session.timeout = cap
        self.cap = cap
        self.screen = Screen()
        shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quorvi — Billing Ledger$",
                                "getwindowgeometry", "--shell"], capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in shown.splitlines() if "=" in line)
        self.origin = int(values.get("X", 0)), int(values.get("Y", 0))

    def call(self, method, path, body=None):
        try:
            return self.session.command(method, path, body)
        except OSError as error:  # no answer within the cap
            raise Stalled() from error

    def find(self, xpath, timeout=10):
        deadline = time.time() + timeout
        while True:
            try:
                return self.call("POST", "/element", {"using": "xpath", "value": xpath})[ELEMENT]
            except WebDriverError:
                if time.time() > deadline:
                    raise
                time.sleep(0.05)

    def click(self, xpath):
        self.call("POST", f"/element/{self.find(xpath)}/click", {})

    def script(self, source, *args):
        return self.call("POST", "/execute/sync", {"script": source, "args": list(args)})

    def after_frame(self, source, *args):
        return self.call("POST", "/execute/async", {"script": source, "args": list(args)})

    def settled(self, start, probe, timeout):
        """Milliseconds from `start` until probe() held and the window has
        answered every probe within SLOW_S since, for QUIET_S: the moment
        the last slow answer came, or the first true one. None when that was
        not seen within `timeout` of the start. A screen that is drawn and
        then freezes counts until the freeze ends."""
        ready = None
        while True:
            before = time.perf_counter()
            held = probe()
            after = time.perf_counter()
            if not held:
                ready = None
            elif ready is None or after - before > SLOW_S:
                ready = after
            if ready is not None and after - ready >= QUIET_S:
                return (ready - start) * 1000
            if after - start > timeout:
                return None

    def press(self, value):
        self.call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]}]})

    def kill(self):
        """Ends a program that does not answer, by its process id."""
        for signal_number in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.kill(self.pid, signal_number)
            except ProcessLookupError:
                return
            deadline = time.time() + 3
            while time.time() < deadline and pathlib.Path(f"/proc/{self.pid}").exists():
                time.sleep(0.1)

    def end(self):
        """Closes the session of a program that still runs (one that was
        ended is gone already) and lets the driver settle."""
        self.screen.close()
        if self.pid is not None and pathlib.Path(f"/proc/{self.pid}").exists():
            self.close()
        time.sleep(1)

    def new_popup(self, before, left, width):
        for popup in self.screen.popups():
            if popup[0] not in before and popup[1] < left + width and popup[1] + popup[3] > left:
                return popup
        return None


def prepared_db(options, size):
    """The seeded file after one opening by the build under test (its speed
    indexes built), as the answers' part leaves it; made here for a size
    that part did not take."""
    with_db = pathlib.Path(options.data_home) / "stdio" / size
    target = with_db / "com.nalvern.billing" / "receipts.db"
    if not target.exists():
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(pathlib.Path(options.data) / size / "receipts.db", target)
        subprocess.run([options.invoke, "get_stats", "{}"], stdout=subprocess.DEVNULL, check=True,
                       env=dict(os.environ, XDG_DATA_HOME=str(with_db)))
    return target


def last_receipt(options, size):
    """The number of the list's last line, from the core's own answer."""
    env = dict(os.environ, XDG_DATA_HOME=str(pathlib.Path(options.data_home) / "stdio" / size))
    done = subprocess.run([options.invoke, "list_receipts", '{"query":{}}'], capture_output=True, env=env,
                          check=True)
    return json.loads(done.stdout)[-1]["receipt_number"]


def measure_form(options, size, db, last):
    """One program: New Receipt to the form ready, a key to the suggestions,
    End to the footer. A figure is None when it did not come within its cap;
    a window that stopped answering is ended and the rest of the run left."""
    fresh_data(options, db)
    row = {"shown": None}  # a figure measured and not reached within its cap is None
    window = FormWindow(options.driver, options.driver_pid, options.launcher, options.binary, options.form_cap)
    try:
        window.find("//main//*[@data-testid='recent-receipts']", timeout=30)
        window.settle()

        # New Receipt from the sidebar, to the field answering with the keyboard.
        row["form"] = None
        start = time.perf_counter()
        window.click("//aside//button[normalize-space()='New Receipt']")
        row["form"] = window.settled(start, lambda: window.script(CLIENT_FOCUSED), options.form_cap)
        if row["form"] is None:
            return row
        window.settle(1.0)

        # A key in the field, clicked and typed through the X server as a
        # person does (the web view offers its pop-up only to a window that
        # holds the keyboard), to its suggestions drawn: the page's list
        # after its next frame, or the web view's pop-up shown and the page
        # answering after its next frame.
        field = window.find("//label[.//span[normalize-space()='Client name']]//input")
        left, top, width, height = window.script(RECT, {ELEMENT: field})
        x, y = window.origin[0] + int(left + width / 2), window.origin[1] + int(top + height / 2)
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)
        window.settle(0.5)
        before = {p[0] for p in window.screen.popups()}
        screen_left = window.origin[0] + left
        row["key"] = None
        start = time.perf_counter()
        subprocess.run(["xdotool", "type", "R"], check=True)

        def drawn():
            state = window.after_frame(FIELD_AFTER_FRAME)
            if state["value"] != "R":
                return False
            if state["options"] > 0:
                row["shown"] = "page"
                return True
            if window.new_popup(before, screen_left, width) is not None:
                row["shown"] = "pop-up"
                return True
            return False

        row["key"] = window.settled(start, drawn, options.form_cap)
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        window.settle(0.5)

        # The receipts list, its head clicked (the keys scroll what holds the
        # place last clicked), End to the last line and the footer drawn.
        window.click("//nav//button[normalize-space()='Receipts']")
        window.find("//main//*[@data-receipt]", timeout=30)
        window.settle()
        window.click("(//main//*[*[normalize-space()='Date'] and *[normalize-space()='No.']])[1]")
        window.settle(0.5)
        row["end"] = None
        start = time.perf_counter()
        window.press("\ue010")
        row["end"] = window.settled(start, lambda: window.after_frame(END_AFTER_FRAME, last), options.end_cap)
    except Stalled:
        window.kill()
        return row
    finally:
        window.end()
    return row


# --- the previews: a change to the new picture drawn -----------------------

# The box has a finished picture: the pages the page draws, or (a build from
# before the page drew them) the frame of the web view's own viewer.
PREVIEW_READY = """
const label = arguments[0];
const box = document.querySelector(`[role="img"][aria-label="${label}"]`);
if (box !== null) return box.getAttribute('aria-busy') === 'false' && box.querySelector('canvas') !== null;
return document.querySelector(`iframe[title="${label}"]`) !== null;
"""
# The paid row with its stamp stands a little over half way down the page:
# the box is scrolled to have it in the middle of its view.
PREVIEW_TO_STAMP = """
const box = document.querySelector(`[role="img"][aria-label="${arguments[0]}"]`);
const page = box?.querySelector('canvas');
if (page) box.scrollTop = page.offsetTop + page.offsetHeight * 0.55 - box.clientHeight / 2;
"""
PREVIEW_WATCH_S = 5.0  # seconds the screen is watched after a change
PREVIEW_SETTLE_S = 2.0  # seconds a first picture is given before a change (a viewer draws late)


def timed_change(window, label, change):
    """Makes `change`, then for PREVIEW_WATCH_S probes the page (a trivial
    script, which waits for the page's thread) while another thread watches
    the box's picture on the screen. Gives the ms from the change to the
    last change of the picture on the screen, and the longest probe
    less the time the program's and the page's main threads and the
    driver's threads sat ready to run while other work held every CPU (as
    the walk counts a wait); None when the picture did not change."""
    region = preview.screen_region(window.session, label)
    if region is None:
        return None
    web = web_process(window.pid)
    driver = [int(t) for t in os.listdir(f"/proc/{window.driver_pid}/task")]

    def queued():
        return cpu_wait(window.pid, [window.pid]) + cpu_wait(web, [web]) + cpu_wait(window.driver_pid, driver)

    with preview.ScreenWatch(region) as screen:
        start = time.time()
        change()
        held = 0.0
        while time.time() - start < PREVIEW_WATCH_S:
            probe, waited = time.perf_counter(), queued()
            window.script("return 0;")
            held = max(held, time.perf_counter() - probe - (queued() - waited))
    shown = screen.settled_after(start)
    if shown is None:
        return None
    return {"drawn": (shown - start) * 1000, "held": held * 1000}


def measure_previews(options, db):
    """One program: a receipt's detail marked unpaid, then a key in the
    templates' "Document label", each to its new picture on the screen."""
    fresh_data(options, db)
    row = {}
    window = FormWindow(options.driver, options.driver_pid, options.launcher, options.binary, options.form_cap)

    def ready(label):
        deadline = time.time() + 30
        while not window.script(PREVIEW_READY, label):
            if time.time() > deadline:
                raise Stalled()
            time.sleep(0.1)
        window.settle(PREVIEW_SETTLE_S)

    try:
        window.find("//main//*[@data-testid='recent-receipts']", timeout=30)
        window.click("//nav//button[normalize-space()='Receipts']")
        window.find("//main//*[@data-receipt]", timeout=30)
        window.settle()
        window.click("(//main//*[@data-receipt])[1]")
        ready("Receipt preview")
        # Mark unpaid changes the stamp, low on the page: the box is scrolled
        # to it first (a viewer's frame shows a new page whole, wherever it was).
        window.script(PREVIEW_TO_STAMP, "Receipt preview")
        window.settle(0.5)
        row["detail"] = timed_change(window, "Receipt preview",
                                     lambda: window.click("//main//button[normalize-space()='Mark unpaid']"))
        window.click("//nav//button[normalize-space()='Templates']")
        ready("Template preview")
        field = window.find("//main//input[@placeholder='RECEIPT']")
        row["templates"] = timed_change(window, "Template preview",
                                        lambda: window.call("POST", f"/element/{field}/value", {"text": "X"}))
    except Stalled:
        window.kill()
    finally:
        window.end()
    return row


# --- a receipt's render, by the script of its texts ----------------------------

# The client name and the service of each receipt; the Tamil one needs the
# Tamil fallback font, which the page fetches with its first document.
RENDER_CASES = [
    ("Latin", "Meenakshi Raghavan", "GST Return filing fee"),
    ("Tamil", "சுப்பிரமணியம் கோபாலகிருஷ்ணன்", "வருமான வரி தாக்கல்"),
]
RENDER_AGAIN = 5  # renders of the same receipt after its first, fonts fetched

# Lays out receipts in a layout worker of the page's own (the script the
# page starts its worker from, named in its main script), with the page's
# own request, one after another: the ms from the request to the PDF bytes.
# The worker's own start is left out.
RENDER_IN_WORKER = """
const [receipts, done] = arguments;
(async () => {
  const page = await (await fetch('/')).text();
  const main = await (await fetch(page.match(/src="([^"]*index-[^"]*[.]js)"/)[1])).text();
  const worker = new Worker('/assets/' + main.match(/layoutWorker-[A-Za-z0-9_-]+[.]js/)[0], { type: 'module' });
  let id = 0;
  const render = (receipt) => new Promise((ok, fail) => {
    const mine = ++id;
    const start = performance.now();
    worker.onmessage = (event) => {
      if (event.data.id !== mine) return;
      if ('bytes' in event.data) ok({ ms: performance.now() - start, size: event.data.bytes.length });
      else fail(new Error(event.data.error));
    };
    worker.postMessage({ id: mine, receipt });
  });
  // A request without a receipt fails before any layout: the worker's own
  // script is then loaded, and the first render's time is its fonts and layout.
  await render(null).catch(() => undefined);
  const times = [];
  for (const receipt of receipts) times.push(await render(receipt));
  worker.terminate();
  done(times);
})().catch((error) => done({ error: String(error) }));
"""


def render_receipt(number, name, service):
    return {"id": number, "receipt_number": number, "client_name": name, "client_contact": None,
            "service_description": service, "amount": 1500, "amount_in_words": "One Thousand Five Hundred Rupees Only",
            "payment_mode": "Cash", "date": "2026-11-02", "status": "active", "created_at": "2026-11-02T10:00:00+05:30",
            "client_id": None, "paid": True}


def measure_render(options):
    """One program on an empty ledger: for each case a fresh layout worker
    renders the receipt once (its fonts fetched and read) and RENDER_AGAIN
    times more. The page's own first documents are left to finish first."""
    data = pathlib.Path(options.data_home) / "com.nalvern.billing"
    if data.exists():
        shutil.rmtree(data)
    row = {}
    window = FormWindow(options.driver, options.driver_pid, options.launcher, options.binary, options.form_cap)
    try:
        window.find("//nav//button[normalize-space()='Receipts']", timeout=30)
        window.settle(2.0)
        for index, (label, name, service) in enumerate(RENDER_CASES):
            receipt = render_receipt(f"RCP-{index + 1:04d}", name, service)
            times = window.call("POST", "/execute/async",
                                {"script": RENDER_IN_WORKER, "args": [[receipt] * (1 + RENDER_AGAIN)]})
            if isinstance(times, dict):
                raise RuntimeError(f"the render failed: {times['error']}")
            row[label] = {"first": times[0]["ms"], "again": statistics.median(t["ms"] for t in times[1:])}
    except Stalled:
        window.kill()
    finally:
        window.end()
    return row


def fmt_capped(value, cap, missing):
    if value is None:
        return missing.format(cap=cap)
    return f"{value:.0f} ms"


def fmt_ms(value):
    if value is None:
        return "—"
    if isinstance(value, tuple):
        return f"{value[0]} {value[1]:.0f} ms".strip() if value[0] else f"{value[1]:.0f} ms"
    return f"{value:.0f} ms"


def best(rows, key):
    values = [r[key] for r in rows if r.get(key) is not None]
    if not values:
        return None
    if isinstance(values[0], tuple):
        return min(values, key=lambda v: v[1])
    return min(values)


def median(rows, key):
    values = [r[key] for r in rows if r.get(key) is not None]
    return statistics.median(values) if values else None


# --- builds or settings side by side ------------------------------------------

def quartiles(values):
    """Median and the interquartile range of the values."""
    if len(values) < 2:
        return (values[0], values[0], values[0]) if values else (None, None, None)
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[1], q[0], q[2]


def compare_round(options, variant, db):
    """One fresh window of the variant: start to the dashboard drawn, then
    Receipts to the first lines, twice."""
    fresh_data(options, db)
    row = {}
    window = Window(options.driver, options.driver_pid, variant["launcher"], variant["binary"])
    try:
        window.watch("dashboard", since_start=True)
        _, state = window.wait_drawn("dashboard", timeout=30)
        started = process_start(window.pid)
        if state and state["painted"] is not None:
            row["dashboard"] = ((state["origin"] + state["painted"]) / 1000 - started) * 1000
        window.settle()
        for turn in (1, 2):
            window.watch("list")
            window.click_nav("list")
            row[f"list{turn}"], _ = window.wait_drawn("list", timeout=120)
            window.settle()
            window.click_nav("dashboard")
            window.settle(0.5)
        # The road the page took, and a big answer by it alone: the whole
        # list as the command layer asks it, best of three.
        row["road"] = window.session.execute("return window.__QUORVI_BRIDGE__.road;")
        calls = [window.road("list_receipts", {"query": {}}) for _ in range(3)]
        timed = [c["invoke"] for c in calls if "error" not in c]
        row["call"] = min(timed) if timed else None
    finally:
        window.close()
        time.sleep(1)
    return row


def compare(options, out):
    """The variants of --compare (LABEL=BINARY[,NAME=VALUE...]: a build, and
    settings of its environment) at one size, interleaved: each round starts
    every variant's window afresh, in an order that turns from round to
    round, so that the hour's load falls on each alike."""
    work = pathlib.Path(tempfile.mkdtemp(prefix="quorvi-compare-"))
    variants = []
    for spec in options.compare:
        label, rest = spec.split("=", 1)
        binary, *settings = rest.split(",")
        launcher = work / f"launch-{len(variants)}"
        exports = "".join(f"export {setting}\n" for setting in settings)
        launcher.write_text(f"#!/bin/sh\n{exports}exec {binary} \"$@\"\n")
        launcher.chmod(0o755)
        variants.append({"label": label, "binary": binary, "launcher": str(launcher), "rows": []})
    db = prepared_db(options, options.compare_size)
    loads = [os.getloadavg()]
    for turn in range(options.compare_runs):
        for i in range(len(variants)):
            variant = variants[(turn + i) % len(variants)]
            variant["rows"].append(compare_round(options, variant, db))
        loads.append(os.getloadavg())
        print(f"     round {turn + 1} of {options.compare_runs}, load {loads[-1][0]:.1f}", flush=True)
    shutil.rmtree(work, ignore_errors=True)
    first = [l[0] for l in loads]
    out(f"{options.compare_size}, {options.compare_runs} rounds, {os.cpu_count()} shared cores, "
        f"load average (1 min) {min(first):.1f}–{max(first):.1f}, median {statistics.median(first):.1f}")
    out()
    out("| variant | road | start → dashboard drawn: median (IQR) | Receipts → first lines: 1st / 2nd median "
        "| both: median | interquartile range | vs the fastest | whole list, one bridge call: median (IQR) |")
    out("|---|---|---:|---:|---:|---:|---:|---:|")
    figures = []
    for variant in variants:
        rows = variant["rows"]
        both = [r[k] for r in rows for k in ("list1", "list2") if r.get(k) is not None]
        figures.append(quartiles(both)[0])
    fastest = min(f for f in figures if f is not None)
    for variant, median_both in zip(variants, figures):
        rows = variant["rows"]
        start = quartiles([r["dashboard"] for r in rows if r.get("dashboard") is not None])
        one = quartiles([r["list1"] for r in rows if r.get("list1") is not None])[0]
        two = quartiles([r["list2"] for r in rows if r.get("list2") is not None])[0]
        _, low, high = quartiles([r[k] for r in rows for k in ("list1", "list2") if r.get(k) is not None])
        versus = "—" if median_both == fastest else f"+{(median_both / fastest - 1) * 100:.0f} %"
        roads = "/".join(sorted({str(r.get("road")) for r in rows}))
        call = quartiles([r["call"] for r in rows if r.get("call") is not None])
        call_text = "—" if call[0] is None else f"{call[0]:.0f} ms ({call[1]:.0f}–{call[2]:.0f})"
        out(f"| {variant['label']} | {roads} | {start[0]:.0f} ms ({start[1]:.0f}–{start[2]:.0f}) | "
            f"{one:.0f} / {two:.0f} ms | {median_both:.0f} ms | {low:.0f}–{high:.0f} ms | {versus} | "
            f"{call_text} |")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    parser.add_argument("--driver-pid", type=int, required=True)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--invoke", required=True)
    parser.add_argument("--data", required=True, help="the seeded databases, DATA/SIZE/receipts.db")
    parser.add_argument("--data-home", required=True, help="XDG_DATA_HOME of the driver")
    parser.add_argument("--sizes", default="1k,10k,50k")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--form-sizes", default="10k,50k,10kp",
                        help="sizes for the receipt form and the list's end (1,000 / 3,000 / 10,000 people)")
    parser.add_argument("--form-cap", type=float, default=60,
                        help="seconds the form and its suggestions may take before the run gives up")
    parser.add_argument("--end-cap", type=float, default=10, help="seconds End may take to reach the footer")
    parser.add_argument("--preview-sizes", default="50k", help="sizes for the previews drawn after a change")
    parser.add_argument("--render-repeats", type=int, default=0,
                        help="programs in which a Latin and a Tamil receipt are rendered (0 leaves them out)")
    parser.add_argument("--table", help="also write the table to this file")
    parser.add_argument("--compare", action="append", default=[], metavar="LABEL=BINARY[,NAME=VALUE...]",
                        help="time these builds or settings side by side instead (start and Receipts)")
    parser.add_argument("--compare-size", default="50k")
    parser.add_argument("--compare-runs", type=int, default=15)
    options = parser.parse_args()

    sizes = [s for s in options.sizes.split(",") if s]
    lines = []

    def out(text=""):
        print(text, flush=True)
        lines.append(text)

    if options.compare:
        compare(options, out)
        if options.table:
            pathlib.Path(options.table).write_text("\n".join(lines) + "\n")
        return 0

    load = os.getloadavg()
    out(f"Load average at the start: {load[0]:.2f} {load[1]:.2f} {load[2]:.2f} "
        f"({os.cpu_count()} cores, shared); times are the best of {options.repeats}, "
        f"memory the median.")
    out()
    out("| size | answer | time to the answer line | answer size | one-shot peak RSS |")
    out("|---|---|---:|---:|---:|")
    for size in sizes:
        db = pathlib.Path(options.data) / size / "receipts.db"
        with_db = pathlib.Path(options.data_home) / "stdio" / size
        target = with_db / "com.nalvern.billing"
        target.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(db, target / "receipts.db")
        env = dict(os.environ, XDG_DATA_HOME=str(with_db))
        times = stdio_times(options.invoke, env, max(options.repeats, 5))
        for name, args in STDIO_CASES:
            peak = ""
            if name == "list_receipts":
                peak = f"{one_shot_peak_mib(options.invoke, env, name, args):.0f} MiB"
            elapsed, answer = times[name]
            shown = f"{answer / 1e6:.2f} MB" if answer >= 100_000 else f"{answer / 1e3:.1f} kB"
            out(f"| {size} | `{name}` | {elapsed:.1f} ms | {shown} | {peak} |")
    out()

    header = ("| size | start → dashboard drawn | Receipts → first lines (1st / 2nd) | "
              "Directory drawn | Analytics drawn | PSS at start | after Receipts ×2 | "
              "growth | after Directory | after Analytics |")
    road_lines = []
    split_lines = []
    out(header)
    out("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for size in sizes:
        # The file as the answers above left it: its first opening by the
        # build under test has built the speed indexes, as a user's first
        # start after an upgrade does once, so the window times an everyday start.
        db = pathlib.Path(options.data_home) / "stdio" / size / "com.nalvern.billing" / "receipts.db"
        rows = [measure_window(options, size, db) for _ in range(options.repeats)]
        start, after = median(rows, "pss_start"), median(rows, "pss_list2")
        growth = None if start is None or after is None else after - start
        out(f"| {size} | {fmt_ms(best(rows, 'dashboard'))} | "
            f"{fmt_ms(best(rows, 'list1'))} / {fmt_ms(best(rows, 'list2'))} | "
            f"{fmt_ms(best(rows, 'directory'))} | {fmt_ms(best(rows, 'analytics'))} | "
            f"{start:.0f} MiB | {after:.0f} MiB | {growth:+.0f} MiB | "
            f"{median(rows, 'pss_directory'):.0f} MiB | {median(rows, 'pss_analytics'):.0f} MiB |")
        for process in sorted(rows[0]["split_start"]):
            def split(key):
                values = [r[key].get(process, 0) for r in rows]
                return statistics.median(values)
            split_lines.append(f"| {size} | {process} | {split('split_start'):.0f} MiB | "
                               f"{split('split_list1'):.0f} MiB | {split('split_list2'):.0f} MiB |")
        for key, name in (("road", "list_receipts"), ("road_clients", "list_clients")):
            timed = [r[key] for r in rows if "error" not in r[key]]
            if timed:
                road_lines.append(
                    f"| {size} | `{name}` | {min(r['invoke'] for r in timed):.0f} ms |")
    out()
    out("| size | answer | whole bridge call |")
    out("|---|---|---:|")
    for line in road_lines:
        out(line)
    out()
    out("| size | process | PSS at start | after Receipts once | twice |")
    out("|---|---|---:|---:|---:|")
    for line in split_lines:
        out(line)
    out()
    out("| size | receipts | people | New Receipt → form ready | a key in Client name → suggestions drawn "
        "| End in the receipts list → footer drawn |")
    out("|---|---:|---:|---:|---:|---:|")
    for size in [s for s in options.form_sizes.split(",") if s]:
        db = prepared_db(options, size)
        last = last_receipt(options, size)
        info = json.loads((pathlib.Path(options.data) / size / "seed-info.json").read_text())["counts"]
        rows = [measure_form(options, size, db, last) for _ in range(options.repeats)]
        drawn_by = "/".join(sorted({r["shown"] for r in rows if r["shown"]}))

        def shown(key, cap, missing):
            if not any(key in r for r in rows):
                return "—"  # not reached: the window stopped answering before
            return fmt_capped(best(rows, key), cap, missing)

        out(f"| {size} | {info['receipts']:,} | {info['people']:,} | "
            f"{shown('form', options.form_cap, '> {cap:.0f} s')} | "
            f"{shown('key', options.form_cap, '> {cap:.0f} s')}{f' ({drawn_by})' if drawn_by else ''} | "
            f"{shown('end', options.end_cap, 'not in {cap:.0f} s')} |")
    out()
    out("| size | Mark unpaid in a detail → new picture drawn | the page's thread held meanwhile "
        "| a key in the templates' Document label → new picture drawn | the page's thread held meanwhile |")
    out("|---|---:|---:|---:|---:|")
    for size in [s for s in options.preview_sizes.split(",") if s]:
        db = prepared_db(options, size)
        rows = [measure_previews(options, db) for _ in range(options.repeats)]

        def figure(screen, key):
            values = [r[screen][key] for r in rows if r.get(screen)]
            return f"{min(values):.0f} ms" if values else "—"

        out(f"| {size} | {figure('detail', 'drawn')} | {figure('detail', 'held')} | "
            f"{figure('templates', 'drawn')} | {figure('templates', 'held')} |")
    if options.render_repeats > 0:
        out()
        out(f"| receipt | first render in a fresh worker (its fonts fetched): best / median | "
            f"the same receipt again, median of {RENDER_AGAIN}: best / median |")
        out("|---|---:|---:|")
        rows = [measure_render(options) for _ in range(options.render_repeats)]

        def best_median(values):
            return f"{min(values):.0f} / {statistics.median(values):.0f} ms" if values else "—"

        for label, _, _ in RENDER_CASES:
            timed = [r[label] for r in rows if label in r]
            out(f"| {label} | {best_median([t['first'] for t in timed])} | "
                f"{best_median([t['again'] for t in timed])} |")
    if options.table:
        pathlib.Path(options.table).write_text("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except WebDriverError as error:
        print(f"window benchmark failed: {error}", file=sys.stderr)
        sys.exit(1)
