#!/usr/bin/env python3
"""Desktop test of what the receipt screens and the directory's forms draw in
the real window (under Xvfb), at its first size 1240×800 and its smallest
980×640, measured from the boxes WebKitGTK lays out: the receipt detail's
heading (the number, its badges and the summary each on one line, the
actions below them when they do not fit beside, the preview keeping most of
the height), the receipts list's column titles over their columns,
drop-downs as tall as the text fields beside them, and date fields drawn
day, month, year: typed as a person types them, they hold the date meant. Screenshots, light and dark, go to
the artifacts folder. Run by scripts/test.d/40-desktop.sh with a driver of
its own, whose data folder starts empty."""
import datetime
import sys
import time

from drawn import BOX_FUNCTION, LINES_FUNCTION
from receipts_road import Road, road_options, button
from webdriver import program_session

SIZES = ((1240, 800), (980, 640))
KEYS = {"Right": "\ue014", "Tab": "\ue004"}

# The detail's heading as drawn: the lines of the number, of each badge and
# of the summary, whether the badges stand on the number's row, whether the
# summary is cut, each action's lines, where the actions stand against the
# heading block and the column, and the preview's height.
HEADING = LINES_FUNCTION + BOX_FUNCTION + """
const main = document.querySelector('main');
const number = main.querySelector('h1');
const block = number.parentElement.parentElement;
const badges = [...number.parentElement.children].filter((e) => e !== number);
const summary = main.querySelector('[data-testid=receipt-summary]');
const actions = main.querySelector('[data-testid=detail-actions]');
const preview = main.querySelector('[title="Receipt preview"], [aria-label="Receipt preview"]');
const style = getComputedStyle(main);
const column = { left: main.getBoundingClientRect().left + parseFloat(style.paddingLeft),
                 right: main.getBoundingClientRect().right - parseFloat(style.paddingRight) - (main.offsetWidth - main.clientWidth) };
const n = box(number);
return {
  number: lines(number),
  badges: badges.map((b) => ({ text: b.textContent, lines: lines(b), onRow: (box(b).top + box(b).bottom) / 2 > n.top && (box(b).top + box(b).bottom) / 2 < n.bottom })),
  summary: lines(summary),
  summaryCut: summary.scrollWidth > summary.clientWidth,
  actions: [...actions.querySelectorAll('button, select')].map((a) => ({ text: a.textContent.trim() || a.getAttribute('aria-label'), lines: a.tagName === 'SELECT' ? 1 : lines(a),
                                              inside: box(a).left >= column.left - 0.5 && box(a).right <= column.right + 0.5 })),
  beside: box(actions).left >= box(block).right + 15.5,
  below: box(actions).top >= box(block).bottom - 0.5,
  sideways: main.scrollWidth > main.clientWidth,
  preview: preview ? box(preview).height : 0,
  window: innerHeight,
};
"""

# The list's column titles against the first line's cells: each title's box
# and its cell's box, left and right edges.
COLUMNS = """
const line = document.querySelector('main [data-receipt]');
const head = [...document.querySelectorAll('main .ledger-row')].find((r) => r.textContent.startsWith('Date'));
const edges = (row) => [...row.children].map((c) => { const r = c.getBoundingClientRect(); return [Math.round(r.left), Math.round(r.right)]; });
return { titles: edges(head), cells: edges(line) };
"""

# Every text field and drop-down of a form with its row (top) and height.
FIELDS = """
const form = document.querySelector(arguments[0]);
return [...form.querySelectorAll('input:not([type=checkbox]):not([type=search]):not([aria-hidden=true]), select')].map((e) => {
  const r = e.getBoundingClientRect();
  const label = e.closest('label');
  return { label: label ? label.querySelector('span span').textContent : e.getAttribute('aria-label'),
           tag: e.tagName, top: Math.round(r.top), height: r.height };
});
"""


def key_strokes(road, *keys):
    """Keys pressed and let go one after another where the focus is."""
    actions = []
    for key in keys:
        value = KEYS.get(key, key)
        actions += [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]
    road.session.command("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})
    road.session.command("DELETE", "/actions")


def type_date(road, selector, day, month, year):
    """A date typed into the date field `selector` as it is drawn, day,
    month, year, over what it held, then Tab. Answers what the field shows."""
    road.session.execute("const e = document.querySelector(arguments[0]); e.focus(); e.select();", selector)
    key_strokes(road, *day, *month, *year, "Tab")
    return road.session.execute("return document.querySelector(arguments[0]).value;", selector)


def theme_shots(road, name):
    """The screen as it is in the light theme and in the dark one."""
    time.sleep(0.3)  # the last change painted
    road.shot(f"{name}-light")
    road.click("//button[contains(., 'Go Dark')]")
    time.sleep(0.5)
    road.shot(f"{name}-dark")
    road.click("//button[contains(., 'Go Light')]")
    time.sleep(0.3)


def resize(road, width, height):
    road.session.set_window_rect(width=width, height=height)
    road.wait(f"{width}×{height}: the page takes the window's size",
              lambda: road.session.execute("return [innerWidth, innerHeight];"), [width, height])
    time.sleep(0.3)


def check_fields(road, form_name, form):
    """Each drop-down of the form as tall as the text fields, and each drop-down
    beside a text field as tall as it (named by their labels)."""
    fields = road.session.execute(FIELDS, form)
    road.check(f"{form_name}: its fields are drawn", len(fields) > 0)
    heights = sorted({round(f["height"], 1) for f in fields if f["tag"] == "INPUT"})
    print(f"     {form_name}: " + ", ".join(f"{f['label']} {f['height']:g} px" for f in fields))
    for select in (f for f in fields if f["tag"] == "SELECT"):
        road.expect(f"{form_name}: {select['label']} as tall as the text fields", [round(select["height"], 1)], heights)
        for beside in (f for f in fields if f["tag"] == "INPUT" and f["top"] == select["top"]):
            road.expect(f"{form_name}: {select['label']} as tall as {beside['label']} beside it",
                        select["height"], beside["height"])


def check_heading(road, size):
    width, height = size
    drawn = road.session.execute(HEADING)
    where = "beside" if drawn["beside"] else "below" if drawn["below"] else "over"
    print(f"     {width}×{height}: the actions stand {where} the heading; the preview is "
          f"{drawn['preview']:.0f} px of {drawn['window']} px")
    at = f"{width}×{height}"
    road.expect(f"{at}: the receipt number on one line", drawn["number"], 1)
    road.expect(f"{at}: each badge on one line, on the number's row",
                [(b["text"], b["lines"], b["onRow"]) for b in drawn["badges"]],
                [(b["text"], 1, True) for b in drawn["badges"]])
    road.expect(f"{at}: the summary on one line, whole", (drawn["summary"], drawn["summaryCut"]), (1, False))
    road.expect(f"{at}: each action on one line, inside the column",
                [(a["text"], a["lines"], a["inside"]) for a in drawn["actions"]],
                [(a["text"], 1, True) for a in drawn["actions"]])
    road.check(f"{at}: the actions beside the heading or below it, over none of it",
               drawn["beside"] or drawn["below"], where)
    road.expect(f"{at}: nothing scrolls sideways", drawn["sideways"], False)
    road.check(f"{at}: the preview keeps at least half the window's height",
               drawn["preview"] >= drawn["window"] / 2, f"{drawn['preview']:.0f} px")


def main():
    options, artifacts = road_options()
    session = program_session(options.driver, options.binary)
    road = Road(session, artifacts)
    today = datetime.date.today()
    try:
        # A second template, so that the detail offers the template choice.
        road.click("//nav//button[normalize-space()='Templates']")
        road.find("//*[@data-template]")
        road.click(button("New template"))
        road.wait("a second template", lambda: road.count("//*[@data-template]"), 2)

        # The receipt form: its fields' heights and its date field's order.
        road.click(button("New Receipt"))
        road.wait("the form opens", lambda: road.text("//main//h1"), "New receipt")
        road.find("//main//form")
        check_fields(road, "the receipt form", "main form")
        date = "main form input[placeholder='dd/mm/yyyy']"
        first = today.replace(day=1)
        road.expect("the receipt's date typed day, month, year, in the drawn order",
                    type_date(road, date, "01", f"{first.month:02}", str(first.year)), first.strftime("%d/%m/%Y"))
        road.type("//input[@list='known-clients']", "Meenakshi Sundaram Raghavan")
        road.type("//input[@placeholder='1200']", "123456.5")
        road.click("//label[.//span[normalize-space()='Payment mode']]//option[normalize-space()='Bank Transfer']")
        road.click("//label[.//span[normalize-space()='Payment status']]//option[normalize-space()='Unpaid — dues']")
        theme_shots(road, "receipt-form")
        road.click(button("Generate Receipt"))

        # The detail with every badge, the template choice and every action.
        road.wait("the detail of the new receipt", lambda: road.text("//main//h1").startswith("RCP-"), True)
        road.expect("its badges", road.session.execute(
            "return [...document.querySelector('main h1').parentElement.children].slice(1).map((b) => b.textContent);"),
            ["Unpaid", "Recorded"])
        road.find("//main//select[@aria-label='Receipt template']")
        time.sleep(2)  # the preview drawn for the pictures
        for size in SIZES:
            resize(road, *size)
            time.sleep(0.7)  # the stamp's entry animation
            check_heading(road, size)
            theme_shots(road, f"receipt-detail-{size[0]}x{size[1]}")

        # The list: titles over their columns, a line's action and its message.
        road.click(button("← Back"))
        road.find("//main//*[@data-receipt]")
        for size in SIZES:
            resize(road, *size)
            drawn = road.session.execute(COLUMNS)
            road.expect(f"{size[0]}×{size[1]}: every column title stands over its column",
                        drawn["titles"], drawn["cells"])
        number = road.session.execute("return document.querySelector('main [data-receipt]').dataset.receipt;")
        road.click("(//main//*[@data-receipt])[1]//button[@title='Mark paid']")
        road.wait("the line's message", lambda: road.session.execute(
            "return [...document.querySelectorAll('main p')].some((p) => p.textContent === arguments[0]);",
            f"{number} marked paid."), True)
        resize(road, *SIZES[0])
        theme_shots(road, "receipts-list-message")

        # The list's own date field, empty at first.
        road.click(button("Filters"))
        road.expect("the list's From date typed day, month, year, in the drawn order",
                    type_date(road, "main input[aria-label='From date']", "17", "11", "2026"), "17/11/2026")
        road.shot("receipts-list-from-date")

        # The directory's forms with drop-downs.
        road.click("//nav//button[normalize-space()='Directory']")
        road.click(button("+ Add person"))
        road.find("//main//form[@aria-label='New person']")
        check_fields(road, "the person form", "main form[aria-label='New person']")
        road.shot("person-form")
        road.click("//main//*[@role='tab'][starts-with(normalize-space(), 'Places')]")
        road.click(button("+ Add place"))
        road.find("//main//form[@aria-label='New place']")
        check_fields(road, "the place form", "main form[aria-label='New place']")
    finally:
        session.close()

    print(f"{road.passed} passed, {road.failed} failed")
    return 1 if road.failed else 0


if __name__ == "__main__":
    sys.exit(main())
