"""What is drawn, as the page sees it: scripts the desktop walks and the
window benchmark run in the page through WebDriver."""

# inView(element): the element drawn with a height, inside the view of every
# box that scrolls or clips it, and of the window.
IN_VIEW_FUNCTION = """
const inView = (element) => {
  if (element === null) return false;
  const r = element.getBoundingClientRect();
  if (r.height === 0) return false;
  const within = (b) => r.top >= b.top - 1 && r.bottom <= b.bottom + 1;
  for (let box = element.parentElement; box !== null; box = box.parentElement) {
    if (getComputedStyle(box).overflowY !== 'visible' && !within(box.getBoundingClientRect())) return false;
  }
  return within({ top: 0, bottom: window.innerHeight });
};
"""

# The first element matching arguments[0], in view.
IN_VIEW = IN_VIEW_FUNCTION + "return inView(document.querySelector(arguments[0]));\n"

# lines(element): how many lines of text the element is drawn on, from its
# text's boxes grouped by where they stand (a box whose middle lies inside the
# line before stands on that line).
LINES_FUNCTION = """
const lines = (element) => {
  const range = document.createRange();
  range.selectNodeContents(element);
  const boxes = [...range.getClientRects()].filter((r) => r.width > 0 && r.height > 0).sort((a, b) => a.top - b.top);
  let count = 0;
  let bottom = -Infinity;
  for (const box of boxes) {
    if ((box.top + box.bottom) / 2 > bottom) {
      count += 1;
      bottom = box.bottom;
    } else bottom = Math.max(bottom, box.bottom);
  }
  return count;
};
"""

# box(element): the element's drawn box as a plain object WebDriver returns.
BOX_FUNCTION = """
const box = (element) => {
  const r = element.getBoundingClientRect();
  return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height };
};
"""
