import { useCallback, useEffect, useRef, useState } from 'react';

// Lines drawn at first and added each time the end of the drawn lines
// scrolls near: years of receipts or thousands of people come in one answer,
// and drawing them all at once would hold the window for seconds or more.
// A step fills a tall window; a bigger one only delays the first lines.
export const linesPerStep = 30;

/** The first lines of `rows` to draw and the marker to place after them.
 *  The lines drawn so far stay drawn when the list is answered again, so an
 *  action far down the table keeps the reader's place; `restart` goes back
 *  to the first step (a new search). */
export function useSteps<T>(rows: readonly T[]) {
  const [drawn, setDrawn] = useState(linesPerStep);
  const end = useRef<HTMLDivElement | null>(null);
  const more = rows.length > drawn;

  useEffect(() => {
    const marker = end.current;
    if (!more || !marker) return;
    const watcher = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) setDrawn((n) => n + linesPerStep);
    }, { rootMargin: '600px 0px' });
    watcher.observe(marker);
    return () => watcher.disconnect();
  }, [more, drawn]);

  const restart = useCallback(() => setDrawn(linesPerStep), []);
  return { shown: rows.slice(0, drawn), more, end, restart };
}
