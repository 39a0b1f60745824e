#!/usr/bin/env python3
"""Desktop test of the Settings screen in the real window (under Xvfb),
driven through WebKitWebDriver: the installed version from the shell, a
check against the configured update server that cannot be reached, the
theme, a backup into a folder chosen in the native folder dialog, an Excel
export through the native save dialog, and the import of that backup after
a Yes in the native question. Run by scripts/test.d/40-desktop.sh after the
receipts road, on the same data folder."""
import pathlib
import re
import sqlite3
import subprocess
import sys
import tempfile
import time

from receipts_road import Road, road_options, button, native_window, press
from webdriver import program_session

STATUS = "//div[not(@hidden)][@data-section]//*[@data-status-line]"
UPDATE_STATUS = "//div[@data-section='updates']//p[@aria-live='polite']"


def radio(group, label):
    return f"//*[@role='radiogroup'][@aria-label='{group}']//button[normalize-space()='{label}']"


def section(road, label):
    road.click(radio("Settings section", label))


def status(road):
    return road.session.execute(
        "const s = [...document.querySelectorAll('[data-section]')].find((e) => !e.hidden);"
        " return s ? (s.querySelector('[data-status-line]')?.textContent ?? '') : '';")


def workbook_sheets(path):
    """Sheet names, read with Debian's openpyxl (the system Python)."""
    script = "import sys, openpyxl; print(','.join(openpyxl.load_workbook(sys.argv[1], read_only=True).sheetnames))"
    return subprocess.run(["/usr/bin/python3", "-c", script, str(path)], capture_output=True,
                          text=True).stdout.strip()


def main():
    options, artifacts = road_options()
    database = pathlib.Path(options.data_home) / "com.nalvern.billing" / "receipts.db"

    session = program_session(options.driver, options.binary)
    road = Road(session, artifacts)
    try:
        road.click("//nav//button[normalize-space()='Settings']")
        road.wait("the installed version comes from the shell", lambda: road.text(UPDATE_STATUS),
                  "Quorvi 0.6.0 installed.")
        road.click(button("Check for updates"))
        road.wait("an unreachable update server gives the one sentence", lambda: road.count(
            "//p[normalize-space()='Could not reach the update server — check the internet connection.']"),
            1, timeout=60)
        road.expect("the check can be tried again", road.session.execute(
            "return [...document.querySelectorAll('button')].find((b) => b.textContent === 'Check for updates')?.disabled;"),
            False)
        time.sleep(0.5)  # let the view paint before the snapshot
        road.shot("settings-updates")

        section(road, "Appearance")
        road.click(radio("Theme", "Dark"))
        road.wait("the theme control darkens the window", lambda: road.session.execute(
            "return document.documentElement.classList.contains('dark');"), True)
        road.expect("the sidebar switch shows the same theme", road.count(
            "//aside//button[@aria-pressed='true']"), 1)
        road.click(radio("Theme", "Light"))

        receipts = sqlite3.connect(database).execute("SELECT count(*) FROM receipts").fetchone()[0]
        with tempfile.TemporaryDirectory() as folder:
            # Backup into a folder chosen in the native folder dialog.
            section(road, "Data")
            time.sleep(1)  # GTK drops a dialog opened in the instant another closed
            road.click(button("Backup / Export data"))
            window = native_window("^Choose backup folder$")
            road.expect("the folder dialog opens", window is not None, True)
            backup = None
            if window is not None:
                # The folder dialog opens on Recent, where a typed path is
                # not taken: go Home first, then into the folder, then Select.
                press(window, ("key", "alt+Home"), ("key", "ctrl+l"), ("type", folder + "/"), ("key", "Return"))
                if native_window("^Choose backup folder$", timeout=2) is not None:
                    press(window, ("key", "alt+s"))
                road.wait("the backup is reported", lambda: re.sub(r"[^/]*$", "", status(road)),
                          f"Backup created: {folder}/", timeout=60)
                backup = pathlib.Path(status(road)[len("Backup created: "):])
            if backup is not None and backup.is_file():
                sound = sqlite3.connect(f"file:{backup}?mode=ro", uri=True)
                road.expect("the backup is a sound database",
                            sound.execute("PRAGMA integrity_check").fetchone()[0], "ok")
                road.expect("the backup holds every receipt",
                            sound.execute("SELECT count(*) FROM receipts").fetchone()[0], receipts)
                sound.close()

            # Export through the native save dialog, with the offered name.
            time.sleep(1)
            road.click(button("Export to Excel"))
            window = native_window("^Export everything to Excel$")
            road.expect("the save dialog opens", window is not None, True)
            if window is not None:
                target = pathlib.Path(folder) / "ledger.xlsx"
                press(window, ("key", "ctrl+a"), ("type", str(target)), ("key", "Return"))
                plural = "" if receipts == 1 else "s"
                road.wait("the export is reported", lambda: status(road),
                          f"Exported {receipts} receipt{plural} (plus people, organisations, places) to Excel.",
                          timeout=60)
                road.expect("the workbook opens with its four sheets", workbook_sheets(target),
                            "Receipts,People,Organisations,Places")

            # Import the backup after a Yes in the native question: the
            # receipt made since the backup goes again.
            if backup is not None:
                road.session.execute_async(
                    "const done = arguments[arguments.length - 1];"
                    " window.__QUORVI_BRIDGE__.invoke('create_receipt', {input: {client_name: 'After Backup',"
                    " service_description: 'GST Return filing fee', amount: 700, payment_mode: 'Cash',"
                    " date: '2026-12-01', client_id: null, paid: true}}).then(() => done(true), (e) => done(String(e)));")
                road.expect("a receipt made after the backup",
                            sqlite3.connect(database).execute("SELECT count(*) FROM receipts").fetchone()[0],
                            receipts + 1)
                time.sleep(1)
                road.click(button("Import data"))
                window = native_window("^Choose a backup / transfer file$")
                road.expect("the open dialog opens", window is not None, True)
                if window is not None:
                    press(window, ("key", "ctrl+l"), ("type", str(backup)), ("key", "Return"))
                    question = native_window("^Import data$")
                    road.expect("the import question opens", question is not None, True)
                    if question is not None:
                        press(question, ("key", "Return"))
                        plural = "" if receipts == 1 else "s"
                        road.wait("the import is reported", lambda: status(road),
                                  f"Imported {receipts} receipt{plural} — directory and settings came along too.",
                                  timeout=60)
                        road.expect("the database holds the backup's receipts again",
                                    sqlite3.connect(database).execute("SELECT count(*) FROM receipts").fetchone()[0],
                                    receipts)
            time.sleep(0.5)
            road.shot("settings-data")
    finally:
        session.close()

    print(f"{road.passed} passed, {road.failed} failed")
    return 1 if road.failed else 0


if __name__ == "__main__":
    sys.exit(main())
