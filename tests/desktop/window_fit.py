#!/usr/bin/env python3
"""Desktop test of the window at its smallest size and its largest text, in
the real window (under Xvfb) on a data folder of a practice's size seeded by
quorvi-seed: at 980×640 and 1400×900, at every text size the program offers,
every control of every screen stays inside the window and is not clipped
sideways, nothing scrolls sideways, a field's default text is drawn whole,
and the receipt detail's template drop-down is as wide as the template it
shows. Dates typed as digits, day first, with and without separators, with
real key presses (xdotool on the test's own display), land as typed in the
receipt form and in the list's filters, or the field plainly refuses them. A
print that finds no printer and no application answers one sentence,
seen whole where it was asked for, and the Templates screen's messages are
in view where their action was taken. Screenshots, light and dark, go to
the artifacts folder. Run by scripts/test.d/40-desktop.sh with a driver of
its own, whose PATH holds a refusing spooler and a noting xdg-open."""
import datetime
import json
import os
import pathlib
import re
import subprocess
import sys
import time

from drawn import BOX_FUNCTION, IN_VIEW_FUNCTION
from receipts_road import Road, button, native_window, road_options
from screen import Screen
from webdriver import program_session

SIZES = ((980, 640), (1400, 900))
SCALES = ("compact", "default", "large", "xl")
LONG_TEMPLATE = "Tax audit receipts for the Coimbatore and Tiruppur branch offices"

# Every control drawn on the page that leaves the window or is cut sideways
# by a box that clips it, every box that scrolls sideways, and every field
# whose text as it opens (its value, or its pattern when empty) is wider
# than the room it has.
SWEEP = """
const controls = 'button, input:not([type=checkbox]):not([aria-hidden=true]), select, textarea, a[href], [role=button], [role=tab]';
const name = (e) => (e.getAttribute('aria-label') || e.textContent || e.placeholder || e.tagName).trim().slice(0, 40);
const outside = [];
for (const e of document.querySelectorAll(controls)) {
  const r = e.getBoundingClientRect();
  if (r.width <= 1 || r.height <= 1 || getComputedStyle(e).visibility === 'hidden') continue;
  let right = innerWidth, left = 0;
  for (let box = e.parentElement; box !== null; box = box.parentElement) {
    if (getComputedStyle(box).overflowX !== 'visible') {
      const b = box.getBoundingClientRect();
      right = Math.min(right, b.right);
      left = Math.max(left, b.left);
    }
  }
  if (r.right > right + 0.5 || r.left < left - 0.5) outside.push(`${e.tagName} ${name(e)} ${Math.round(r.left)}..${Math.round(r.right)} in ${Math.round(left)}..${Math.round(right)}`);
}
const sideways = [];
for (const e of [document.scrollingElement, ...document.querySelectorAll('body *')]) {
  const style = getComputedStyle(e);
  const scrolls = e === document.scrollingElement || ['auto', 'scroll'].includes(style.overflowX);
  if (scrolls && e.scrollWidth > e.clientWidth + 1) sideways.push(`${e.tagName}.${String(e.className).slice(0, 40)} ${e.scrollWidth} > ${e.clientWidth}`);
}
const canvas = document.createElement('canvas').getContext('2d');
const cut = [];
for (const e of document.querySelectorAll('input:not([type=checkbox]):not([aria-hidden=true])')) {
  const shown = e.value !== '' ? e.value : e.placeholder;
  if (shown === '' || e.getBoundingClientRect().width <= 1) continue;
  const style = getComputedStyle(e);
  canvas.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  const room = e.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  const width = canvas.measureText(shown).width;
  if (width > room + 0.5) cut.push(`${shown}: ${Math.round(width)} px in ${Math.round(room)} px`);
}
return { outside, sideways, cut };
"""

# The detail's template drop-down: its width, the widths of the text it
# shows and of its longest choice, and its right edge against the window.
TEMPLATE_CHOICE = """
const select = document.querySelector('main select[aria-label="Receipt template"]');
const style = getComputedStyle(select);
const canvas = document.createElement('canvas').getContext('2d');
canvas.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
const widths = [...select.options].map((o) => canvas.measureText(o.text).width);
const r = select.getBoundingClientRect();
const rem = parseFloat(getComputedStyle(document.documentElement).fontSize);
return { width: r.width, right: r.right, window: innerWidth, room: 3 * rem,
         shown: canvas.measureText(select.selectedOptions[0].text).width, longest: Math.max(...widths) };
"""

# A field as drawn: its value, whether it says it is refused, its border
# colour against the void colour of the page.
FIELD_STATE = """
const e = document.querySelector(arguments[0]);
const probe = document.createElement('span');
probe.style.color = 'var(--t-void)';
document.body.append(probe);
const voidColour = getComputedStyle(probe).color;
probe.remove();
return { value: e.value, refused: e.getAttribute('aria-invalid') === 'true',
         red: getComputedStyle(e).borderTopColor === voidColour, type: e.type, placeholder: e.placeholder };
"""

# A message line as drawn: its text, in view, and whole (not cut sideways
# or below).
MESSAGE = IN_VIEW_FUNCTION + """
const e = document.querySelector(arguments[0]);
return { text: e.textContent, inView: inView(e),
         whole: e.scrollWidth <= e.clientWidth + 1 && e.scrollHeight <= e.clientHeight + 1 };
"""


def invoke(binary, data_home, name, args):
    done = subprocess.run([binary, name, json.dumps(args)], capture_output=True, text=True,
                          env={**os.environ, "XDG_DATA_HOME": data_home}, check=False)
    if done.returncode != 0:
        raise RuntimeError(f"{name}: {done.stdout}{done.stderr}")
    return json.loads(done.stdout)


class Fit(Road):
    def __init__(self, session, artifacts, window):
        super().__init__(session, artifacts)
        self.window = window

    def js(self, script, *args):
        return self.session.execute(script, *args)

    def resize(self, width, height):
        self.session.set_window_rect(width=width, height=height)
        self.wait(f"{width}×{height}: the page takes the window's size",
                  lambda: self.js("return [innerWidth, innerHeight];"), [width, height])

    def text_size(self, scale):
        """The text size the program offers, stored as its settings store
        it, the page started again on it (motion off: boxes measured where
        they come to rest)."""
        self.js("localStorage.setItem('prefs', JSON.stringify({fontScale: arguments[0], reduceMotion: true, "
                "highContrast: false})); location.reload();", scale)
        time.sleep(0.5)
        self.find("//nav//button[normalize-space()='Dashboard']")

    def nav(self, label, heading):
        self.click(f"//nav//button[normalize-space()='{label}']")
        self.wait(f"{label} opens", lambda: self.text("//main//h1"), heading)

    def keys(self, selector, text):
        """A real click into the field, everything in it selected, and the
        text typed key by key through the X server."""
        box = self.js(BOX_FUNCTION + "return box(document.querySelector(arguments[0]));", selector)
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], check=True)
        origin = self.js("return [screenX, screenY];")
        subprocess.run(["xdotool", "mousemove", str(int(origin[0] + box["left"] + 12)),
                        str(int(origin[1] + box["top"] + box["height"] / 2)), "click", "1"], check=True)
        time.sleep(0.2)
        subprocess.run(["xdotool", "key", "ctrl+a", "BackSpace"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "60", text], check=True)
        time.sleep(0.3)

    def theme_shots(self, name):
        time.sleep(0.3)
        self.shot(f"{name}-light")
        self.click("//button[contains(., 'Go Dark')]")
        time.sleep(0.4)
        self.shot(f"{name}-dark")
        self.click("//button[contains(., 'Go Light')]")
        time.sleep(0.2)


def screens(fit):
    """Each screen, opened as a person opens it: (name, how it is opened)."""
    def dashboard():
        fit.click("//nav//button[normalize-space()='Dashboard']")
        fit.find("//main//*[@data-stat]")

    def receipts():
        fit.nav("Receipts", "Receipts")
        fit.find("//main//*[@data-receipt]", timeout=30)
        fit.click(button("Filters"))
        fit.find("//main//input[@aria-label='From date']")

    def detail():
        fit.nav("Receipts", "Receipts")
        fit.click(button("Unpaid only"))
        fit.click("(//main//*[@data-receipt])[1]")
        fit.find("//main//select[@aria-label='Receipt template']")
        fit.find(button("Mark paid"))

    def form():
        fit.click(button("New Receipt"))
        fit.wait("the form opens", lambda: fit.text("//main//h1"), "New receipt")

    def directory():
        fit.nav("Directory", "Directory")
        fit.find("//main//*[@role='tab']")

    return [("dashboard", dashboard), ("analytics", lambda: fit.nav("Analytics", "Analytics")),
            ("receipts", receipts), ("detail", detail), ("form", form), ("directory", directory),
            ("templates", lambda: fit.nav("Templates", "Templates")),
            ("settings", lambda: fit.nav("Settings", "Settings"))]


def sweep(fit, at):
    for name, open_screen in screens(fit):
        open_screen()
        time.sleep(0.6)  # the lines and the figures fitted
        found = fit.js(SWEEP)
        fit.expect(f"{at} {name}: every control inside the window", found["outside"], [])
        fit.expect(f"{at} {name}: nothing scrolls sideways", found["sideways"], [])
        fit.expect(f"{at} {name}: every field's opening text whole", found["cut"], [])
        if name == "directory":
            for tab in fit.js("return [...document.querySelectorAll('main [role=tab]')].map((t) => t.textContent);")[1:]:
                fit.click(f"//main//*[@role='tab'][normalize-space()='{tab}']")
                time.sleep(0.5)
                found = fit.js(SWEEP)
                fit.expect(f"{at} directory {tab}: every control inside, nothing sideways",
                           (found["outside"], found["sideways"], found["cut"]), ([], [], []))
        if name == "detail":
            choice = fit.js(TEMPLATE_CHOICE)
            # Room for the padding and the native arrow (3rem), the name
            # whole beside it, and not the longest name's width.
            fit.check(f"{at} detail: the template drop-down as wide as the name it shows, not its longest",
                      choice["shown"] + choice["room"] <= choice["width"]
                      < min(choice["longest"], choice["shown"] + 2 * choice["room"]),
                      f"{choice['width']:.0f} px for {choice['shown']:.0f} px shown, {choice['longest']:.0f} px longest")
            fit.check(f"{at} detail: the template drop-down inside the window", choice["right"] <= choice["window"])
        if at.endswith("xl") or at.endswith("default"):
            fit.shot(f"fit-{name}-{at.replace(' ', '-').replace('×', 'x')}")


def check_dates(fit, invoke_tool, data_home):
    """Dates typed key by key, day first."""
    today = datetime.date.today()
    first = today.replace(day=1)
    second = first + datetime.timedelta(days=1) if today.day > 1 else first
    form_field = "main form input[inputmode=numeric][placeholder='dd/mm/yyyy']"
    fit.click(button("New Receipt"))
    fit.wait("the form opens", lambda: fit.text("//main//h1"), "New receipt")
    fit.expect("the form's date starts as today, day first",
               fit.js("return document.querySelector(arguments[0]).value;", form_field), today.strftime("%d/%m/%Y"))
    refusals = [("31022026", "no such day"), ("1013", "no year"),
                ((today + datetime.timedelta(days=1)).strftime("%d%m%Y"), "after today")]
    for typed, why in refusals:
        fit.keys(form_field, typed)
        fit.click("//input[@list='known-clients']")  # the typing leaves the field
        state = fit.js(FIELD_STATE, form_field)
        fit.expect(f"the form's date {typed} ({why}) is refused plainly", (state["refused"], state["red"]), (True, True))
    for typed, day in ((first.strftime("%d%m%Y"), first), (second.strftime("%d/%m/%Y"), second),
                       (second.strftime("%d.%m.%Y"), second)):
        fit.click(button("New Receipt"))
        fit.wait("the form opens", lambda: fit.text("//main//h1"), "New receipt")
        name = f"Date Check {typed}"
        fit.type("//input[@list='known-clients']", name)
        fit.type("//input[@placeholder='1200']", "1500")
        fit.keys(form_field, typed)
        state = fit.js(FIELD_STATE, form_field)
        fit.expect(f"the form's date typed {typed} shows as typed, not refused",
                   (state["value"], state["refused"]), (day.strftime("%d/%m/%Y"), False))
        fit.click(button("Generate Receipt"))
        fit.wait(f"{typed}: the receipt is recorded", lambda: fit.text("//main//h1").startswith("RCP-"), True)
        stored = invoke(invoke_tool, data_home, "list_receipts", {"query": {"search": name}})
        fit.expect(f"the receipt typed {typed} is dated as typed", [r["date"] for r in stored], [day.isoformat()])

    fit.nav("Receipts", "Receipts")
    fit.find("//main//*[@data-receipt]", timeout=30)
    fit.click(button("Filters"))
    for label in ("From date", "To date"):
        state = fit.js(FIELD_STATE, f"main input[aria-label='{label}']")
        fit.expect(f"the empty {label} field draws its pattern, no date",
                   (state["type"], state["value"], state["placeholder"]), ("text", "", "dd/mm/yyyy"))
    fit.shot("fit-filters-empty")
    start, end = datetime.date(2026, 11, 10), datetime.date(2026, 11, 25)
    fit.keys("main input[aria-label='From date']", start.strftime("%d%m%Y"))
    fit.keys("main input[aria-label='To date']", end.strftime("%d/%m/%Y"))
    expected = invoke(invoke_tool, data_home, "list_receipts",
                      {"query": {"date_from": start.isoformat(), "date_to": end.isoformat()}})
    count = f"{len(expected)} receipt{'' if len(expected) == 1 else 's'} matching"
    fit.wait("the filters typed as digits hold the dates meant",
             lambda: fit.text("//*[@data-testid='receipts-footer']/div[1]").startswith(count), True)
    fit.shot("fit-filters-typed")
    fit.keys("main input[aria-label='From date']", "3011")
    fit.click("//main//input[@type='search']")
    state = fit.js(FIELD_STATE, "main input[aria-label='From date']")
    fit.expect("a From date left unfinished is refused plainly", (state["refused"], state["red"]), (True, True))
    # The calendar is the web view's own, opened from the field: the day it
    # marks (today, in the desktop's selection blue) clicked lands in it.
    calendar = fit.js(BOX_FUNCTION + "return box(document.querySelector(arguments[0]));",
                      "main input[aria-label='From date'] ~ button[aria-label=Calendar]")
    origin = fit.js("return [screenX, screenY, innerWidth, innerHeight];")
    subprocess.run(["xdotool", "mousemove", str(int(origin[0] + calendar["left"] + calendar["width"] / 2)),
                    str(int(origin[1] + calendar["top"] + calendar["height"] / 2)), "click", "1"], check=True)
    time.sleep(0.8)
    screen = Screen()
    marked = screen.find((53, 132, 228), origin[0] + origin[2], origin[1] + origin[3])
    screen.close()
    fit.check("the calendar opens under the From date", marked is not None)
    if marked is not None:
        subprocess.run(["xdotool", "mousemove", str(marked[0] + 6), str(marked[1] + 6), "click", "1"], check=True)
        fit.wait("the day picked in the calendar lands in the field as typed",
                 lambda: fit.js(FIELD_STATE, "main input[aria-label='From date']")["value"], today.strftime("%d/%m/%Y"))
        time.sleep(0.5)
        fit.shot("fit-filters-calendar-picked")


def check_print_failure(fit, data_home, xdg_log, at):
    """Print on the detail with no printer and no application for PDFs."""
    fit.nav("Receipts", "Receipts")
    fit.click("(//main//*[@data-receipt])[1]")
    fit.find(button("Print"))
    fit.js("""
      window.__printAsked = performance.now(); window.__printAnswered = null;
      const line = document.querySelector('[data-testid=detail-message]');
      new MutationObserver((_, o) => { if (/could not/.test(line.textContent)) { window.__printAnswered = performance.now(); o.disconnect(); } })
        .observe(line, { childList: true, subtree: true, characterData: true });
    """)
    fit.click(button("Print"))
    fit.wait(f"{at}: the failed print answers", lambda: "could not" in fit.text("//*[@data-testid='detail-message']"), True)
    took = fit.js("return (window.__printAnswered - window.__printAsked) / 1000;")
    print(f"     {at}: the print's failure answered {took:.2f} s after the click")
    drawn = fit.js(MESSAGE, "[data-testid=detail-message]")
    match = re.fullmatch(r"The receipt could not be printed or opened \((.+)\); it is saved as (/\S+\.pdf)\.", drawn["text"])
    fit.check(f"{at}: the failure is one sentence naming the file and the reason", match, drawn["text"])
    if match:
        kept = pathlib.Path(match.group(2))
        fit.check(f"{at}: the file it names is kept in the print folder",
                  kept.parent == pathlib.Path(data_home) / "com.nalvern.billing" / "prints" and kept.is_file())
        fit.expect(f"{at}: the file named once", drawn["text"].count(kept.name), 1)
        fit.check(f"{at}: the reason one short clause", len(match.group(1)) <= 101 and "file://" not in match.group(1),
                  match.group(1))
    fit.expect(f"{at}: the failure seen whole where Print was pressed", (drawn["inView"], drawn["whole"]), (True, True))
    fit.check(f"{at}: no road of browsers walked after gio's answer", not xdg_log.exists())
    fit.theme_shots(f"fit-print-failure-{at.replace(' ', '-').replace('×', 'x')}")


def check_template_messages(fit, at):
    """The Templates screen's messages, each where its action was taken."""
    status = "[data-testid=template-status]"
    fit.nav("Templates", "Templates")
    fit.click(f"//*[@data-template][normalize-space()='{LONG_TEMPLATE}']")
    fit.click("//button[@title='Use for printing']")
    fit.wait(f"{at}: the star's message", lambda: fit.js(MESSAGE, status)["text"], "Now the default for printing.")
    fit.expect(f"{at}: the star's message in view", fit.js(MESSAGE, status)["inView"], True)
    # Scrolled to, as a person scrolls the column to a switch, then pressed.
    switch = "//label[.//span[normalize-space()='Footer strip']]"
    fit.js("document.evaluate(arguments[0], document, null, 9, null).singleNodeValue"
           ".scrollIntoView({block: 'center'});", switch)
    fit.click(switch)
    fit.wait(f"{at}: a switch's change is told", lambda: fit.js(MESSAGE, status)["text"], "Unsaved changes")
    fit.expect(f"{at}: unsaved changes told in view of the switch", fit.js(MESSAGE, status)["inView"], True)
    fit.theme_shots(f"fit-templates-unsaved-{at.replace(' ', '-').replace('×', 'x')}")
    fit.click(button("Save template"))
    fit.wait(f"{at}: the save's message", lambda: fit.js(MESSAGE, status)["text"], "Saved.")
    fit.expect(f"{at}: the save's message in view", fit.js(MESSAGE, status)["inView"], True)
    # The first template for printing again, for the next round.
    fit.click("(//*[@data-template])[1]")
    fit.click("//button[@title='Use for printing']")
    fit.wait(f"{at}: the first template back", lambda: fit.js(MESSAGE, status)["text"], "Now the default for printing.")


def main():
    options, artifacts = road_options("--invoke", "--seed", "--xdg-log")
    data_home = options.data_home
    # A practice's size, seeded as the walk at scale seeds it.
    seeded = pathlib.Path(data_home) / "seed"
    subprocess.run([options.seed, str(seeded), "50k"], check=True, stdout=subprocess.DEVNULL)
    folder = pathlib.Path(data_home) / "com.nalvern.billing"
    folder.mkdir(parents=True, exist_ok=True)
    (seeded / "50k" / "receipts.db").rename(folder / "receipts.db")
    invoke(options.invoke, data_home, "get_stats", {})
    xdg_log = pathlib.Path(options.xdg_log)

    session = program_session(options.driver, options.binary)
    fit = None
    try:
        fit = Fit(session, artifacts, native_window("Quorvi"))
        fit.find("//nav//button[normalize-space()='Templates']")
        # A second template with a long name: the detail offers the choice.
        fit.nav("Templates", "Templates")
        fit.click(button("New template"))
        fit.wait("a second template", lambda: fit.count("//*[@data-template]"), 2)
        name_field = fit.find("//label[.//span[normalize-space()='Name']]//input")
        fit.js("arguments[0].select();", {"element-6066-11e4-a52e-4f735466cecf": name_field})
        fit.session.command("POST", f"/element/{name_field}/value", {"text": LONG_TEMPLATE})
        fit.click(button("Save template"))
        fit.wait("the long name saved", lambda: fit.js(
            "return document.querySelectorAll('[data-template]')[1].textContent;"), LONG_TEMPLATE)
        fit.click("(//*[@data-template])[1]")

        for width, height in SIZES:
            fit.resize(width, height)
            for scale in SCALES:
                fit.text_size(scale)
                sweep(fit, f"{width}×{height} {scale}")
            for scale in ("default", "xl"):
                fit.text_size(scale)
                check_print_failure(fit, data_home, xdg_log, f"{width}×{height} {scale}")
                check_template_messages(fit, f"{width}×{height} {scale}")
        fit.resize(1240, 800)
        fit.text_size("default")
        check_dates(fit, options.invoke, data_home)
    finally:
        session.close()

    print(f"{fit.passed} passed, {fit.failed} failed")
    return 1 if fit.failed else 0


if __name__ == "__main__":
    sys.exit(main())
