import { defaultRangeExtractor, useVirtualizer, type Range } from '@tanstack/react-virtual';
import { useCallback, useEffect, useLayoutEffect, useState, type CSSProperties } from 'react';

// Years of receipts or thousands of people come in one answer, and drawing
// every line would hold the window for seconds or minutes. Only the lines in
// view (and a few either side) are drawn, each at its place in a box as tall
// as the whole list, so the scroll bar, the wheel, Page Down, End and Home
// move over the whole list and what follows it (the footer) sits at the
// list's true end. The lines scroll inside the frame's main area. The line
// holding the keyboard focus stays drawn wherever the list is scrolled, so
// the keys keep working and Tab goes on from it.

/** Lines drawn beyond the visible ones on each side: enough that Tab moves
 *  from line to line and a quick wheel turn finds them drawn. */
const overscan = 8;

/** The entry animation's stagger stops growing at the fifteenth line. */
const staggerLimit = 14;

/** How long after the list's first lines are drawn they may still rise in
 *  (the longest delay and the animation itself, with room to spare). */
const enteringMs = 700;

export interface Lines {
  /** The indexes of the rows to draw, in order. */
  indexes: number[];
  /** The style of the box holding the lines: the height of them all. */
  box: CSSProperties;
  /** Placed on the box. */
  attach: (element: HTMLElement | null) => void;
  /** Placed on each drawn line, with `data-index` set to its index. */
  measure: (element: Element | null) => void;
  /** The style that puts line `index` at its place in the box. */
  place: (index: number) => CSSProperties;
  /** The entry animation of a line: only lines drawn with the list's first
   *  lines rise in, staggered; lines scrolled into view appear as they are. */
  entry: (index: number) => { className: string; style: CSSProperties };
  /** Back to the list's top with the entry animation again (a new search). */
  restart: () => void;
}

const scrollParent = (element: HTMLElement | null): HTMLElement | null => element?.closest('main') ?? null;

/** The lines of `count` rows to draw; `lineHeight` is a line's usual height
 *  in pixels (lines are measured once drawn); `rowKey` names row `index`. */
export function useLines(count: number, lineHeight: number, rowKey: (index: number) => string | number): Lines {
  const [list, setList] = useState<HTMLElement | null>(null);
  const [margin, setMargin] = useState(0);
  const [focused, setFocused] = useState<number | null>(null);
  const rangeExtractor = useCallback(
    (range: Range) => {
      const drawn = defaultRangeExtractor(range);
      if (focused === null || focused >= range.count || drawn.includes(focused)) return drawn;
      return [...drawn, focused].sort((a, b) => a - b);
    },
    [focused],
  );
  // The page is not built by the React compiler, whose memoising this hook
  // would defeat: the virtualizer is read afresh on every render.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count,
    getScrollElement: () => scrollParent(list),
    estimateSize: () => lineHeight,
    getItemKey: rowKey,
    overscan,
    rangeExtractor,
    scrollMargin: margin,
    // Before the scrolled area is measured, a window's height of lines.
    initialRect: { width: 0, height: typeof window === 'undefined' ? 800 : window.innerHeight },
  });

  // Where the list starts inside the scrolled area moves when something above
  // it opens or closes (the filters, a directory form). Lines drawn at the
  // end may be measured taller or shorter than guessed: a reader who went
  // to the end (End, the scroll bar) stays at the end while the list's own
  // height changes (and only then: a message shown below the list is not
  // the list).
  useLayoutEffect(() => {
    const parent = scrollParent(list);
    if (!list || !parent) return;
    const atEnd = () => parent.scrollTop + parent.clientHeight >= parent.scrollHeight - 1;
    let wasAtEnd = false;
    const scrolled = () => {
      wasAtEnd = parent.scrollTop > 0 && atEnd();
    };
    const moved = () => {
      const offset = list.getBoundingClientRect().top - parent.getBoundingClientRect().top + parent.scrollTop;
      setMargin((m) => (Math.abs(m - offset) < 0.5 ? m : offset));
    };
    const measured = () => {
      if (wasAtEnd && !atEnd()) parent.scrollTop = parent.scrollHeight;
    };
    moved();
    parent.addEventListener('scroll', scrolled, { passive: true });
    const content = new ResizeObserver(moved);
    if (parent.firstElementChild) content.observe(parent.firstElementChild);
    const lines = new ResizeObserver(measured);
    lines.observe(list);
    return () => {
      content.disconnect();
      lines.disconnect();
      parent.removeEventListener('scroll', scrolled);
    };
  }, [list]);

  useEffect(() => {
    if (!list) return;
    const indexOf = (target: EventTarget | null) => {
      const line = target instanceof Element ? target.closest('[data-index]') : null;
      return line && list.contains(line) ? Number(line.getAttribute('data-index')) : null;
    };
    const focusIn = (event: FocusEvent) => setFocused(indexOf(event.target));
    const focusOut = (event: FocusEvent) => {
      if (indexOf(event.relatedTarget) === null) setFocused(null);
    };
    list.addEventListener('focusin', focusIn);
    list.addEventListener('focusout', focusOut);
    return () => {
      list.removeEventListener('focusin', focusIn);
      list.removeEventListener('focusout', focusOut);
    };
  }, [list]);

  // The lines drawn with the list's first answer (after a start or a
  // restart) rise in; lines drawn later, scrolled into view, appear as they are.
  const [entering, setEntering] = useState<{ phase: 'waiting' | 'entering' | 'settled'; first: ReadonlySet<number> }>({ phase: 'waiting', first: new Set() });
  const hasRows = count > 0;
  useEffect(() => {
    if (entering.phase === 'waiting' && hasRows) {
      setEntering({ phase: 'entering', first: new Set(virtualizer.getVirtualItems().map((item) => item.index)) });
    }
    if (entering.phase !== 'entering') return;
    const timer = setTimeout(() => setEntering({ phase: 'settled', first: new Set() }), enteringMs);
    return () => clearTimeout(timer);
  }, [entering, hasRows, virtualizer]);

  const restart = useCallback(() => {
    const parent = scrollParent(list);
    if (parent && parent.scrollTop > 0) parent.scrollTop = 0;
    setEntering({ phase: 'waiting', first: new Set() });
  }, [list]);

  const items = virtualizer.getVirtualItems();
  const starts = new Map(items.map((item) => [item.index, item.start - margin]));
  const entry = (index: number) =>
    entering.phase === 'waiting' || (entering.phase === 'entering' && entering.first.has(index))
      ? { className: 'row-enter', style: { animationDelay: `${Math.min(index, staggerLimit) * 16}ms` } }
      : { className: '', style: {} };

  return {
    indexes: items.map((item) => item.index),
    box: { position: 'relative', height: virtualizer.getTotalSize() },
    attach: setList,
    measure: virtualizer.measureElement,
    // By `top`, not a transform: the entry animation moves the line by one.
    place: (index) => ({ position: 'absolute', top: starts.get(index) ?? 0, left: 0, width: '100%' }),
    entry,
    restart,
  };
}
