#!/usr/bin/env python3
"""Desktop test of the templates screen in the real window (under Xvfb),
driven through WebKitWebDriver: copy the template, type into it while timing
the preview from the last key press to the new page, save it, make it the one
used for printing, print a receipt from its detail through the stand-in
spooler and find the template's label in the printed PDF, then delete the
template after a Yes in the native question. Run by
scripts/test.d/40-desktop.sh after the receipts road, whose receipts it
previews and prints."""
import json
import pathlib
import statistics
import subprocess
import sys
import time

import preview
from receipts_road import Road, road_options, button, native_window, press
from webdriver import program_session

STATUS = "//*[@data-testid='template-status']"
NAME = "//label[.//span[normalize-space()='Name']]//input"
DOC_LABEL = "//input[@placeholder='RECEIPT']"
FOOTER = "//input[@placeholder='Thank you for your business.']"


def entries(road):
    return road.session.execute(
        "return [...document.querySelectorAll('[data-testid=\"template-list\"] button')]"
        ".map((b) => b.textContent + (b.querySelector('[title=\"Default for printing\"]') ? ' *' : ''));")


# Notes, in the page, when the last key went down, when the first new PDF
# address was made and when the box put in pages drawn from it (as epoch
# ms), and how many addresses came.
WATCH = """
const box = document.querySelector('[role="img"][aria-label="Template preview"]');
const watch = { lastKey: 0, address: 0, drawn: 0, renders: 0 };
window.__previewWatch = watch;
const now = () => performance.timeOrigin + performance.now();
const onKey = () => { watch.lastKey = now(); };
document.addEventListener('keydown', onKey, true);
const make = URL.createObjectURL;
URL.createObjectURL = (object) => {
  if (object instanceof Blob && object.type === 'application/pdf') {
    watch.renders += 1;
    if (watch.renders === 1) watch.address = now();
  }
  return make(object);
};
const observer = new MutationObserver((records) => {
  if (watch.address && !watch.drawn
      && records.some((r) => [...r.addedNodes].some((n) => n instanceof HTMLCanvasElement))) watch.drawn = now();
});
observer.observe(box, { childList: true, subtree: true });
watch.stop = () => {
  document.removeEventListener('keydown', onKey, true);
  URL.createObjectURL = make;
  observer.disconnect();
};
"""

def timed_keys(road, region, xpath, text, settle=4):
    """Types text into the field as key presses, watching the preview on the
    screen, and gives in ms after the last key: when the new address was
    made, when the box put in the pages drawn from it, when the old page left
    the screen, and when the screen last changed."""
    road.session.execute(WATCH)
    with preview.ScreenWatch(region) as screen:
        element = road.find(xpath)
        road.session.command("POST", f"/element/{element}/value", {"text": text})
        time.sleep(settle)
    watch = road.session.execute("const w = window.__previewWatch; w.stop(); return w;")
    key = watch["lastKey"]
    gone = screen.changed_after(key / 1000)
    shown = screen.settled_after(key / 1000)
    if not watch["address"] or not watch["drawn"] or gone is None or shown is None:
        return None
    return {"toAddressMs": round(watch["address"] - key), "toDrawnMs": round(watch["drawn"] - key),
            "oldGoneMs": round(gone * 1000 - key), "toShownMs": round(shown * 1000 - key), "renders": watch["renders"]}


def main():
    options, artifacts = road_options("--spooler-log")
    prints = pathlib.Path(options.data_home) / "com.nalvern.billing" / "prints"

    session = program_session(options.driver, options.binary)
    road = Road(session, artifacts)
    try:
        road.click("//nav//button[normalize-space()='Templates']")
        road.wait("the templates screen opens", lambda: road.text("//main//h1"), "Templates")
        road.wait("the first preview is drawn by the page",
                  lambda: preview.drawn(preview.state(session, "Template preview")), True, timeout=30)
        shown = preview.state(session, "Template preview")
        road.expect("no viewer frame in the page", shown["frames"], 0)
        road.check("the page fitted to the box's width", preview.fitted(shown), str(shown))
        road.expect("the built-in template alone, used for printing", entries(road), ["Classic *"])

        road.click(button("New template"))
        road.wait("the copy is listed and edited", lambda: entries(road), ["Classic *", "Classic copy"])
        road.wait("the copy's name", lambda: road.session.execute(
            "return document.evaluate(arguments[0], document, null, 9, null).singleNodeValue.value;", NAME),
            "Classic copy")
        time.sleep(2)  # fonts fetched and the first pages drawn

        # Timed on the document label, which the preview shows without scrolling.
        region = preview.screen_region(session, "Template preview")
        road.check("the preview is found on the screen", region is not None)
        runs = [timed_keys(road, region, DOC_LABEL, f" x{i}") for i in range(6)] if region else []
        road.check("every burst of keys gave a new page on the screen", runs and all(runs), str(runs))
        runs = [r for r in runs if r]
        road.check("one render per burst of keys", all(r["renders"] == 1 for r in runs), str(runs))
        road.check("no render before the pause", all(r["toAddressMs"] >= 300 for r in runs), str(runs))
        if len(runs) > 1:
            steady = runs[1:]
            report = {"runs": runs,
                      "medianToAddressMs": statistics.median(r["toAddressMs"] for r in steady),
                      "medianToShownMs": statistics.median(r["toShownMs"] for r in steady)}
            (artifacts / "templates-preview-timings.json").write_text(json.dumps(report, indent=2) + "\n")
            print("templates preview in the window, last key to new page (ms): " + json.dumps(report))
        road.type(FOOTER, "With thanks x5")

        road.type(DOC_LABEL, "fee slip")
        road.wait("the label shows in capitals", lambda: road.session.execute(
            "return document.querySelector('input[placeholder=\"RECEIPT\"]').value;"), "FEE SLIP")
        road.wait("unsaved changes", lambda: road.text(STATUS), "Unsaved changes")
        road.click(button("Save template"))
        road.wait("saved", lambda: road.text(STATUS), "Saved.")
        road.click("//button[@title='Use for printing']")
        road.wait("now used for printing", lambda: road.text(STATUS), "Now the default for printing.")
        road.expect("the star moves to the copy", entries(road), ["Classic", "Classic copy *"])
        time.sleep(2)
        road.shot("templates")

        # A receipt printed afterwards uses it.
        road.click("//nav//button[normalize-space()='Receipts']")
        road.click("(//*[@data-receipt])[1]")
        road.wait("the receipt detail with its preview", lambda: preview.drawn(preview.state(session, "Receipt preview")),
                  True, timeout=30)
        before = set(prints.glob("receipt-*.pdf")) if prints.is_dir() else set()
        road.click(button("Print"))
        road.wait("printing reports the spooler's acceptance", lambda: road.session.execute(
            "return document.querySelector('[data-testid=\"detail-message\"]').textContent.endsWith("
            "' sent to the printer.');"), True, timeout=60)
        printed = sorted(set(prints.glob("receipt-*.pdf")) - before)
        road.expect("one new print file", len(printed), 1)
        if printed:
            text = subprocess.run(["pdftotext", str(printed[0]), "-"], capture_output=True, text=True).stdout
            squeezed = "".join(text.split())
            road.check("the print carries the new template's label and footer",
                       "FEESLIP" in squeezed and "Withthanksx5" in squeezed, squeezed[:200])

        # Deleting the template used for printing, after a Yes.
        road.click("//nav//button[normalize-space()='Templates']")
        road.wait("the copy is edited again, as the active one", lambda: road.session.execute(
            "return document.evaluate(arguments[0], document, null, 9, null).singleNodeValue?.value ?? null;", NAME),
            "Classic copy")
        time.sleep(1)
        road.click("//button[@title='Delete template']")
        window = native_window("^Delete template$")
        road.expect("the delete question opens", window is not None, True)
        if window is not None:
            press(window, ("key", "Return"))
            road.wait("the built-in template is left, and prints again", lambda: entries(road), ["Classic *"])
            road.expect("no trash with one template left", road.count("//button[@title='Delete template']"), 0)
    finally:
        session.close()

    print(f"{road.passed} passed, {road.failed} failed")
    return 1 if road.failed else 0


if __name__ == "__main__":
    sys.exit(main())
