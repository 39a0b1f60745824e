#!/usr/bin/env python3
"""Desktop test of the receipts road in the real window (under Xvfb), driven
through WebKitWebDriver: issue a receipt from the form, see its detail with
the PDF preview drawn by the page (the printed receipt's own pixels, no
viewer frame), mark it unpaid and paid, edit it, print it through the
stand-in spooler on PATH, save it through the native dialog, void it after a
Yes in the native question, duplicate it, and find both in the list. The
native dialogs are answered with key presses through xdotool. Run by
scripts/test.d/40-desktop.sh after the shell's own desktop test."""
import argparse
import pathlib
import subprocess
import sys
import tempfile
import time

import preview
from checks import Checks
from webdriver import program_session, WebDriverError

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


class Road(Checks):
    def __init__(self, session, artifacts):
        super().__init__()
        self.session = session
        self.artifacts = artifacts

    def find(self, xpath, timeout=15):
        """The first element matching xpath, waiting until it exists."""
        deadline = time.time() + timeout
        while True:
            try:
                found = self.session.command("POST", "/element", {"using": "xpath", "value": xpath})
                return found[ELEMENT]
            except WebDriverError:
                if time.time() > deadline:
                    raise
                time.sleep(0.1)

    def count(self, xpath):
        return len(self.session.command("POST", "/elements", {"using": "xpath", "value": xpath}))

    def click(self, xpath):
        self.session.command("POST", f"/element/{self.find(xpath)}/click", {})

    def type(self, xpath, text):
        element = self.find(xpath)
        self.session.command("POST", f"/element/{element}/clear", {})
        self.session.command("POST", f"/element/{element}/value", {"text": text})

    def text(self, xpath):
        return self.session.command("GET", f"/element/{self.find(xpath)}/text")

    def wait(self, name, probe, expected, timeout=20):
        """Polls probe() until it gives expected, then records the check."""
        deadline = time.time() + timeout
        actual = None
        while time.time() < deadline:
            try:
                actual = probe()
            except WebDriverError as error:
                actual = str(error)
            if actual == expected:
                break
            time.sleep(0.2)
        self.expect(name, actual, expected)

    def shot(self, name):
        self.session.screenshot(self.artifacts / f"{name}.png")


def native_window(name_pattern, timeout=15):
    """The id of the visible window whose name matches, waiting for it."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name_pattern],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[-1]
        time.sleep(0.2)
    return None


def press(window, *steps):
    """Key presses into a native dialog, as a person would make them."""
    time.sleep(0.5)  # let the dialog take its contents
    subprocess.run(["xdotool", "windowfocus", "--sync", window], capture_output=True)
    for action, value in steps:
        subprocess.run(["xdotool", action, value], capture_output=True)
        time.sleep(0.3)


def button(label):
    return f"//button[normalize-space()='{label}']"


HEADING = "//main//h1"
SUMMARY = "//*[@data-testid='receipt-summary']"


def road_options(*names):
    """The options every road takes (the driver, the program, the data folder,
    the artifacts folder) and `names` besides, all required; the artifacts
    folder is made."""
    parser = argparse.ArgumentParser()
    for name in ("--driver", "--binary", "--data-home", *names, "--artifacts"):
        parser.add_argument(name, required=True)
    options = parser.parse_args()
    artifacts = pathlib.Path(options.artifacts)
    artifacts.mkdir(parents=True, exist_ok=True)
    return options, artifacts


def main():
    options, artifacts = road_options("--spooler-log")
    prints = pathlib.Path(options.data_home) / "com.nalvern.billing" / "prints"

    session = program_session(options.driver, options.binary)
    road = Road(session, artifacts)
    try:
        # Issue a receipt.
        road.click(button("New Receipt"))
        road.wait("the form opens", lambda: road.text(HEADING), "New receipt")
        road.type("//input[@list='known-clients']", "Anitha Krishnan")
        road.type("//input[@placeholder='Phone or email']", "anitha@example.in")
        road.type("//input[@placeholder='1200']", "3500")
        road.click(button("Generate Receipt"))
        road.wait("the detail of the new receipt", lambda: road.text(HEADING).startswith("RCP-"), True)
        number = road.text(HEADING)
        road.expect("it carries the Recorded stamp", road.count("//span[normalize-space()='Recorded']"), 1)
        road.wait("the preview is drawn by the page", lambda: preview.drawn(preview.state(session, "Receipt preview")),
                  True, timeout=30)
        shown = preview.state(session, "Receipt preview")
        road.expect("no viewer frame in the page", shown["frames"], 0)
        road.check("the page fitted to the box's width on the dark surround",
                   preview.fitted(shown) and shown["background"] == "rgb(58, 63, 61)", str(shown))
        road.shot("receipt-detail")

        # Paid flag, both ways.
        road.click(button("Mark unpaid"))
        road.wait("marked unpaid: the badge shows", lambda: road.count("//h1/following-sibling::span[normalize-space()='Unpaid']"), 1)
        road.click(button("Mark paid"))
        road.wait("marked paid again: the badge goes", lambda: road.count("//h1/following-sibling::span[normalize-space()='Unpaid']"), 0)

        # Edit in place.
        road.click(button("Edit"))
        road.wait("the edit form", lambda: road.text(HEADING), f"Edit {number}")
        road.type("//input[@placeholder='1200']", "3600")
        road.click(button("Save Changes"))
        road.wait("the edited amount in the summary", lambda: "₹3,600" in road.text(SUMMARY), True)
        road.expect("the number stays", road.text(HEADING), number)

        # Print through the stand-in spooler.
        road.click(button("Print"))
        road.wait("printing reports the spooler's acceptance", lambda: road.session.execute(
            "return document.querySelector('[data-testid=\"detail-message\"]').textContent;"),
            f"{number} sent to the printer.", timeout=60)
        printed = sorted(prints.glob("receipt-*.pdf")) if prints.is_dir() else []
        road.expect("one print file kept in the data folder", len(printed), 1)
        spooled = pathlib.Path(options.spooler_log).read_text().split() if pathlib.Path(options.spooler_log).exists() else []
        road.expect("the spooler got that file", spooled[-1:] if spooled else [], [str(printed[0])] if printed else [])
        if printed:
            road.expect("the print file is a PDF", printed[0].read_bytes()[:5], b"%PDF-")
            road.wait("the edited receipt's preview drawn", lambda: preview.drawn(preview.state(session, "Receipt preview")),
                      True, timeout=30)
            gap = preview.distance(session, "Receipt preview", printed[0])
            road.check("the preview shows the printed receipt's own pixels", gap <= preview.SAME_DRAWING, f"{gap:.1f}")

        # Save through the native save dialog, answered with keys as a person
        # would: the whole path typed over the offered name. The dialog has
        # no title of its own, so GTK names it after the program.
        with tempfile.TemporaryDirectory() as folder:
            target = pathlib.Path(folder) / "saved receipt.pdf"
            road.click(button("Save PDF"))
            window = native_window("^Quorvi$")
            road.expect("the save dialog opens", window is not None, True)
            if window is not None:
                press(window, ("key", "ctrl+a"), ("type", str(target)), ("key", "Return"))
                road.wait("saving reports the chosen path", lambda: road.session.execute(
                    "return document.querySelector('[data-testid=\"detail-message\"]').textContent;"),
                    f"Saved to {target}", timeout=60)
                road.expect("the saved file is a PDF", target.read_bytes()[:5] if target.exists() else None, b"%PDF-")

        # Void after a Yes in the native question.
        time.sleep(1)  # GTK drops a dialog opened in the instant another closed
        road.click(button("Void"))
        window = native_window("^Void receipt$")
        road.expect("the void question opens", window is not None, True)
        if window is not None:
            press(window, ("key", "Return"))
            road.wait("voided: the active-only actions are gone", lambda: road.count(button("Edit")), 0)
            road.expect("the Void badge shows", road.count("//h1/following-sibling::span[normalize-space()='Void']"), 1)

        # Duplicate into the next number.
        road.click(button("Duplicate"))
        road.wait("the repeat form", lambda: road.text(HEADING), "Repeat receipt")
        road.click(button("Generate Receipt"))
        road.wait("the duplicate is a new receipt", lambda: road.text(HEADING) not in ("Repeat receipt", number), True)

        # Both in the list.
        road.click("//nav//button[normalize-space()='Receipts']")
        road.wait("the list shows both receipts", lambda: road.count("//*[@data-receipt]"), 2)
        road.type("//input[@type='search']", "anitha")
        road.wait("the search keeps both", lambda: road.text("//*[@data-testid='receipts-footer']").startswith(
            "2 receipts matching"), True)
        road.shot("receipts-list")
    finally:
        session.close()

    print(f"{road.passed} passed, {road.failed} failed")
    return 1 if road.failed else 0


if __name__ == "__main__":
    sys.exit(main())
