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
