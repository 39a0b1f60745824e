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
    finally:
        session.close()

    print(f"{road.passed} passed, {road.failed} failed")
    return 1 if road.failed else 0


if __name__ == "__main__":
    sys.exit(main())
