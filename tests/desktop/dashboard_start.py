#!/usr/bin/env python3
"""Desktop test of the start screen in the real window (under Xvfb), driven
through WebKitWebDriver: a data folder seeded with quorvi-invoke before the
start, then the dashboard's figures, the report saved through the native
save dialog, a receipt marked paid from its recent row, and the analytics
screen. Run by scripts/test.d/40-desktop.sh with a driver of its own whose
data folder is the seeded one."""
import datetime
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time

from receipts_road import Road, road_options, native_window, press
from webdriver import program_session


def invoke(binary, data_home, name, args):
    done = subprocess.run([binary, name, json.dumps(args)], capture_output=True, text=True,
                          env={**os.environ, "XDG_DATA_HOME": data_home}, check=False)
    if done.returncode != 0:
        raise RuntimeError(f"{name}: {done.stdout}{done.stderr}")
    return json.loads(done.stdout)


# What the page draws, measured as it is drawn: each figure card's parts (font
# size, cut or not, inside the card or not) and the bars' heights.
DRAWN_CARDS = """
return [...document.querySelectorAll('[data-stat]')].map((card) => {
  const box = card.getBoundingClientRect();
  const part = (name) => {
    const el = card.querySelector(`[data-stat-${name}]`);
    const r = el.getBoundingClientRect();
    const style = getComputedStyle(el);
    return {text: el.textContent, size: parseFloat(style.fontSize),
            cut: el.scrollWidth > el.clientWidth
                 || (style.overflowY !== 'visible' && el.scrollHeight > el.clientHeight + 1),
            outside: r.left < box.left || r.right > box.right || r.bottom > box.bottom};
  };
  return {id: card.dataset.stat, top: Math.round(box.top),
          label: part('label'), value: part('value'), caption: part('caption')};
});"""

DRAWN_BARS = """
const row = document.querySelector(`[data-testid='${arguments[0]}']`);
const style = getComputedStyle(row);
const box = row.getBoundingClientRect();
const area = box.height - parseFloat(style.borderTopWidth) - parseFloat(style.paddingTop)
             - parseFloat(style.borderBottomWidth) - parseFloat(style.paddingBottom);
const bars = {};
for (const col of row.querySelectorAll('[data-month]')) {
  const bar = col.querySelector('[data-bar]');
  if (bar) bars[col.dataset.month] = bar.getBoundingClientRect().height;
}
return {area, bars};"""


def month_key(day):
    return day.strftime("%Y-%m")


def check_drawn(road, session, size, months, amounts):
    """At one window size: the figure cards readable whole and the bars of
    both screens in proportion to the two months' amounts."""
    last_month, this_month = months
    width, height = size
    session.set_window_rect(width=width, height=height)
    time.sleep(0.5)
    inner = session.execute("return [innerWidth, innerHeight];")
    road.expect(f"{width}×{height}: the page is as wide as the window", inner[0], width)
    cards = session.execute(DRAWN_CARDS)
    # A figure is fitted by a resize observer, which a busy machine may run
    # late: only a figure still cut after two more seconds is a fault.
    deadline = time.monotonic() + 2
    while any(c["value"]["cut"] for c in cards) and time.monotonic() < deadline:
        time.sleep(0.1)
        cards = session.execute(DRAWN_CARDS)
    per_row = len([c for c in cards if c["top"] == cards[0]["top"]])
    print(f"     {width}×{height} (page {inner[0]}×{inner[1]}): {per_row} cards a row, values "
          + "/".join(str(c["value"]["size"]) for c in cards) + " px")
    road.check(f"{width}×{height}: one, two or four cards a row", per_row in (1, 2, 4), str(per_row))
    for card in cards:
        road.check(f"{width}×{height} {card['id']}: value at 14 px or more", card["value"]["size"] >= 14,
                   str(card["value"]))
        road.expect(f"{width}×{height} {card['id']}: label at 10 px", card["label"]["size"], 10)
        for part in ("label", "value", "caption"):
            road.check(f"{width}×{height} {card['id']}: {part} whole",
                       not card[part]["cut"] and not card[part]["outside"], str(card[part]))
    share = amounts[0] / amounts[1]
    drawn = session.execute(DRAWN_BARS, "month-bars")
    bars = drawn["bars"]
    road.check(f"{width}×{height}: this month's bar fills the bar area",
               abs(bars.get(this_month, 0) - drawn["area"]) < 0.75, str(drawn))
    road.check(f"{width}×{height}: last month's bar in proportion",
               abs(bars.get(last_month, 0) - max(share, 0.05) * drawn["area"]) < 0.75, str(drawn))
    bottom = "const m = document.querySelector('main'); m.scrollTo(0, arguments[0] ? m.scrollHeight : 0);"
    road.shot(f"dashboard-{width}x{height}")
    session.execute(bottom, True)
    road.shot(f"dashboard-{width}x{height}-bottom")
    road.click("//button[contains(., 'Go Dark')]")
    time.sleep(0.5)
    road.shot(f"dashboard-{width}x{height}-dark-bottom")
    session.execute(bottom, False)
    road.shot(f"dashboard-{width}x{height}-dark")
    road.click("//nav//button[normalize-space()='Analytics']")
    road.wait(f"{width}×{height}: the analytics screen", lambda: road.text("//main//h1"), "Analytics")
    time.sleep(0.5)
    drawn = session.execute(DRAWN_BARS, "fy-bars")
    bars = drawn["bars"]
    road.check(f"{width}×{height}: analytics bars in proportion",
               this_month in bars and abs(bars.get(last_month, 0) - max(share, 0.06) * bars[this_month]) < 0.75,
               str(drawn))
    road.shot(f"analytics-{width}x{height}-dark")
    road.click("//button[contains(., 'Go Light')]")
    time.sleep(0.5)
    road.shot(f"analytics-{width}x{height}")
    road.click("//nav//button[normalize-space()='Dashboard']")
    road.wait(f"{width}×{height}: back on the dashboard",
              lambda: road.text("//*[@data-testid='month-amount']") != "—", True)
    time.sleep(0.5)


def seed(binary, data_home):
    """Last month 40,000; this month 50,000 paid and 2,500.5 unpaid."""
    today = datetime.date.today()
    first = today.replace(day=1)
    last_month = (first - datetime.timedelta(days=1)).replace(day=15)
    made = []
    for name, amount, date, paid in [("Kaveri Mills", 40000, last_month, True),
                                     ("Meera Iyer", 50000, first, True),
                                     ("Asha Rao", 2500.5, first, False)]:
        made.append(invoke(binary, data_home, "create_receipt", {"input": {
            "client_name": name, "service_description": "ITR filing", "amount": amount,
            "payment_mode": "UPI", "date": date.isoformat(), "paid": paid}}))
    return today, made


def main():
    options, artifacts = road_options("--invoke")

    today, made = seed(options.invoke, options.data_home)
    unpaid = made[2]["receipt_number"]
    month_title = today.strftime("%B %Y").upper()

    session = program_session(options.driver, options.binary)
    road = Road(session, artifacts)

    def stat(card):
        """A figure card's value and caption."""
        return session.execute(
            "const c = document.querySelector(`[data-stat='${arguments[0]}']`);"
            " return [c.querySelector('.font-display').textContent, c.querySelector('.text-xs').textContent];", card)

    def by_id(test_id):
        return f"//*[@data-testid='{test_id}']"

    try:
        road.wait("the start screen is the dashboard",
                  lambda: session.execute("return document.querySelector('main').dataset.view;"), "dashboard")
        road.wait("this month's collections from the seeded folder",
                  lambda: road.text(by_id("month-amount")), "₹52,500.5")
        road.expect("the month title", road.text("//main//section//div[contains(@class, 'font-mono')]"),
                    f"COLLECTED · {month_title}")
        road.expect("the trend against last month", road.text(by_id("month-line")),
                    "▲ 31% vs last month (₹40T)")
        road.expect("the receipts card counts the three", stat("receipts"), ["3", "2 this month"])
        road.expect("the all-time card", stat("all-time"), ["₹92,500.5", "total collected"])
        road.wait("the three receipts are the recent rows", lambda: road.count("//*[@data-recent]"), 3)
        road.wait("the unpaid row", lambda: session.execute(
            "const t = [...document.querySelectorAll('[data-title]')].map((e) => e.textContent);"
            " return t.find((x) => x.includes('outstanding')) || null;"), "1 unpaid receipt₹2,500.5 outstanding")
        reminders = session.execute_async(
            "const done = arguments[arguments.length - 1];"
            " window.__QUORVI_BRIDGE__.invoke('get_reminders', {}).then(done, (e) => done(String(e)));")
        expected_count = len(reminders["due_clients"]) + len(reminders["deadlines"]) + 1 + 1
        road.expect("the bell names the actions needed",
                    session.execute("return document.querySelector('[aria-label$=\"actions needed\"]').getAttribute('aria-label');"),
                    f"{expected_count} actions needed")
        time.sleep(1)  # let the entry animations finish for the picture
        road.shot("dashboard")

        # The report through the native save dialog, its path typed as a person would.
        with tempfile.TemporaryDirectory() as folder:
            target = pathlib.Path(folder) / "collection report.xlsx"
            road.click("//button[normalize-space()='Download Report']")
            window = native_window("^Save collection report$")
            road.expect("the report's save dialog opens", window is not None, True)
            if window is not None:
                press(window, ("key", "ctrl+a"), ("type", str(target)), ("key", "Return"))
                road.wait("the month line says the report was saved",
                          lambda: road.text(by_id("month-line")), "Report saved.")
                road.expect("the workbook was written", target.read_bytes()[:2] if target.exists() else None, b"PK")
                road.wait("the message clears after a few seconds",
                          lambda: road.text(by_id("month-line")), "▲ 31% vs last month (₹40T)", timeout=10)

        # Mark paid from its recent row, without leaving the dashboard.
        road.click(f"//button[@aria-label='Mark {unpaid} paid']")
        road.wait("marked paid: its button goes", lambda: road.count(f"//button[@aria-label='Mark {unpaid} paid']"), 0)
        road.wait("the unpaid row goes", lambda: road.count("//*[@data-title][contains(., 'outstanding')]"), 0)
        road.expect("still on the dashboard",
                    session.execute("return document.querySelector('main').dataset.view;"), "dashboard")
        stored = invoke(options.invoke, options.data_home, "list_receipts", {"query": {}})
        road.expect("the core has it paid", [r["paid"] for r in stored if r["receipt_number"] == unpaid], [True])

        # The financial year.
        road.click("//nav//button[normalize-space()='Analytics']")
        road.wait("the analytics screen", lambda: road.text("//main//h1"), "Analytics")
        road.wait("its count of the year's receipts", lambda: road.text(by_id("fy-count")).endswith("this FY"), True)
        time.sleep(1)
        road.shot("analytics")

        # A large month with void receipts (the caption "3 this month · 2 void"),
        # at the default window and the smallest one, as WebKitGTK draws them.
        first = today.replace(day=1)
        for amount in (1763999.5, 1200, 300):
            invoke(options.invoke, options.data_home, "create_receipt", {"input": {
                "client_name": "Kaveri Mills", "service_description": "Audit", "amount": amount,
                "payment_mode": "Cash", "date": first.isoformat(), "paid": True}})
        stored = invoke(options.invoke, options.data_home, "list_receipts", {"query": {}})
        for r in stored[:2]:
            invoke(options.invoke, options.data_home, "void_receipt", {"id": r["id"]})
        road.click("//nav//button[normalize-space()='Dashboard']")
        road.wait("the caption of the receipts card", lambda: stat("receipts")[1], "3 this month · 2 void")
        months = (month_key(first - datetime.timedelta(days=1)), month_key(today))
        for size in ((1240, 800), (980, 640)):
            check_drawn(road, session, size, months, (40000, 50000 + 2500.5 + 1763999.5))
        session.set_window_rect(width=1240, height=800)
    finally:
        session.close()

    print(f"{road.passed} passed, {road.failed} failed")
    return 1 if road.failed else 0


if __name__ == "__main__":
    sys.exit(main())
