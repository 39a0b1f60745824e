"""The previews as the page draws them in the real window: the box named
"Receipt preview" or "Template preview", its pages on canvases, and the
first page's picture held against poppler's drawing of a PDF file."""
import base64
import pathlib
import subprocess
import tempfile
import threading
import time

from screen import Screen

# The box and its pages as laid out: whether the document holds a frame (the
# web view's own viewer would), whether a picture is being drawn, and each
# canvas's margins to the box's inside edges with its screen pixels.
STATE = """
const box = document.querySelector(`[role="img"][aria-label="${arguments[0]}"]`);
if (box === null) return null;
const outer = box.getBoundingClientRect();
const style = getComputedStyle(box);
const left = outer.left + parseFloat(style.borderLeftWidth);
const right = outer.right - parseFloat(style.borderRightWidth);
return {
  frames: document.querySelectorAll('iframe').length,
  busy: box.getAttribute('aria-busy'),
  waiting: box.textContent.includes('Rendering preview…'),
  background: style.backgroundColor,
  ratio: window.devicePixelRatio,
  sheets: [...box.querySelectorAll('canvas')].map((c) => {
    const r = c.getBoundingClientRect();
    return { left: r.left - left, right: right - r.right, width: r.width, pixels: c.width };
  }),
};
"""

# The first canvas in grey, one byte a pixel, as base64.
GREY = """
const canvas = document.querySelector(`[role="img"][aria-label="${arguments[0]}"] canvas`);
const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
let text = '';
for (let i = 0; i < data.length; i += 4) {
  text += String.fromCharCode(Math.round(0.299 * data[i] + 0.587 * data[i + 1] + 0.114 * data[i + 2]));
}
return [canvas.width, canvas.height, btoa(text)];
"""

CELL = 16  # CSS pixels a square; see cells()
# pdf.js and poppler drawing one page differ by up to about ten steps of grey
# in a square; a changed word moves its squares by twenty and more.
SAME_DRAWING = 14


def state(session, label):
    return session.execute(STATE, label)


def drawn(found):
    """The box holds a finished picture: pages drawn, nothing waiting."""
    return found is not None and found["busy"] == "false" and not found["waiting"] and len(found["sheets"]) > 0


def fitted(found):
    """Every page stands with the same margin of surround either side, as
    wide as the box less that margin, on whole screen pixels."""
    return drawn(found) and all(
        abs(s["left"] - s["right"]) <= 1 and 8 <= s["left"] <= 32
        and s["pixels"] == int(s["width"] * found["ratio"] + 0.01) for s in found["sheets"])


def _means(grey, width, height, cell):
    across, down = width // cell, height // cell
    means = []
    for row in range(down):
        rows = [grey[(row * cell + y) * width:(row * cell + y) * width + across * cell] for y in range(cell)]
        for column in range(across):
            means.append(sum(sum(r[column * cell:(column + 1) * cell]) for r in rows) / (cell * cell))
    return means


def canvas_cells(session, label, ratio=1):
    """The first page as drawn: its size and the mean grey of each square."""
    width, height, grey = session.execute(GREY, label)
    cell = round(CELL * ratio)
    return width, height, cell, _means(base64.b64decode(grey), width, height, cell)


def poppler_cells(pdf, width, height, cell):
    """The PDF file's first page as poppler draws it at the given size."""
    with tempfile.TemporaryDirectory() as folder:
        out = pathlib.Path(folder) / "page"
        subprocess.run(["pdftoppm", "-gray", "-singlefile", "-f", "1", "-l", "1", "-scale-to-x", str(width),
                        "-scale-to-y", str(height), str(pdf), str(out)], check=True)
        pgm = (pathlib.Path(folder) / "page.pgm").read_bytes()
    # "P5", width, height and the largest value, each followed by one blank.
    fields, at = [], 0
    while len(fields) < 4:
        while pgm[at:at + 1].isspace():
            at += 1
        start = at
        while not pgm[at:at + 1].isspace():
            at += 1
        fields.append(pgm[start:at])
    return _means(pgm[at + 1:], int(fields[1]), int(fields[2]), cell)


def distance(session, label, pdf, ratio=1):
    """The largest difference of a square's grey between the page drawn in
    the box and poppler's drawing of the PDF file."""
    width, height, cell, drawn_means = canvas_cells(session, label, ratio)
    return max(abs(a - b) for a, b in zip(drawn_means, poppler_cells(pdf, width, height, cell)))


MARKER = (255, 0, 254)

# The box's rectangle in the page; a build whose previews were the web view's
# own viewer in a frame has the frame instead.
RECT = """
const box = document.querySelector(`[role="img"][aria-label="${arguments[0]}"]`)
  ?? document.querySelector(`iframe[title="${arguments[0]}"]`);
if (box === null) return null;
const r = box.getBoundingClientRect();
return [r.left, r.top, r.width, r.height];
"""


def screen_region(session, label):
    """The part of the preview box that shows the page, on the screen: the
    page paints a marker at its own top left corner for as long as it takes
    to find it. Left out are the box's border, the scroll bar at the right
    (it fades in and out on its own) and the top 40 pixels, where the web
    view's own viewer had its tool bar. None when the box is not found."""
    session.execute(
        "const m = document.createElement('div'); m.id = 'screen-marker';"
        " m.style.cssText = 'position:fixed;left:0;top:0;width:16px;height:16px;z-index:2147483647;"
        "background:rgb(%d,%d,%d)'; document.body.append(m);" % MARKER)
    screen = Screen()
    try:
        deadline = time.time() + 5
        origin = None
        while origin is None and time.time() < deadline:
            time.sleep(0.2)
            origin = screen.find(MARKER, 1600, 1000)
    finally:
        screen.close()
    session.execute("document.getElementById('screen-marker').remove();")
    rect = session.execute(RECT, label)
    if origin is None or rect is None:
        return None
    return (origin[0] + int(rect[0]) + 2, origin[1] + int(rect[1]) + 40, int(rect[2]) - 30, int(rect[3]) - 44)


class ScreenWatch:
    """The digests of a region of the screen, taken every few milliseconds
    by a thread of their own while the block runs, as (seconds since the
    epoch, the clock the page's performance.timeOrigin keeps, digest); the
    first is taken before the block."""

    def __init__(self, region):
        self.region = region
        self.seen = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch)

    def _watch(self):
        screen = Screen()
        try:
            while not self._stop.is_set():
                self.seen.append((time.time(), screen.digest(self.region)))
                time.sleep(0.004)
        finally:
            screen.close()

    def __enter__(self):
        self._thread.start()
        while not self.seen:
            time.sleep(0.01)
        return self

    def __exit__(self, *_):
        self._stop.set()
        self._thread.join()

    def settled_after(self, start):
        """When the screen last changed after `start` (it showed the picture
        it ended on from then), or None when it did not change. A viewer
        that loads a new page into its frame comes back to the same view,
        so the end is when the changing stopped, not a picture unlike the
        first."""
        last = None
        for (_, was), (at, digest) in zip(self.seen, self.seen[1:]):
            if at > start and digest != was:
                last = at
        return last

    def changed_after(self, start):
        """When the screen first showed anything other than before `start`."""
        before = next((digest for at, digest in reversed(self.seen) if at <= start), self.seen[0][1])
        return next((at for at, digest in self.seen if at > start and digest != before), None)
