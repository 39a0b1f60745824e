import { useLayoutEffect, useRef } from 'react';
import { cx } from '../../kit';

/** One line of text at `size` px, made smaller only as far as needed to show
 *  it whole in a narrow card (large amounts in a small window), and never
 *  below `least` px: the cards' grid reflows before a figure gets that small.
 *  Nothing clips it: the figure's glyphs reach past its 1-line box. */
export function FitText({ text, size, least, className, part }: { text: string; size: number; least: number; className?: string; part?: string }) {
  const ref = useRef<HTMLDivElement | null>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const fit = () => {
      el.style.fontSize = `${size}px`;
      if (el.scrollWidth <= el.clientWidth || el.clientWidth === 0) return;
      // Glyph widths do not scale exactly with the size (hinting, rounding
      // to pixels), so the proportional guess is checked and stepped down.
      let fitting = Math.floor(((size * el.clientWidth) / el.scrollWidth) * 10) / 10;
      for (;;) {
        el.style.fontSize = `${Math.max(fitting, least)}px`;
        if (fitting <= least || el.scrollWidth <= el.clientWidth) return;
        fitting = Math.floor((fitting - 0.5) * 10) / 10;
      }
    };
    fit();
    const watcher = new ResizeObserver(fit);
    watcher.observe(el.parentElement ?? el);
    // A face that arrives after the first fit draws wider or narrower
    // without resizing the card.
    document.fonts.addEventListener('loadingdone', fit);
    return () => {
      watcher.disconnect();
      document.fonts.removeEventListener('loadingdone', fit);
    };
  }, [text, size, least]);
  return (
    <div
      ref={ref}
      {...(part ? { [`data-stat-${part}`]: '' } : {})}
      className={cx('whitespace-nowrap', className)}
      style={{ fontSize: size, height: size, lineHeight: `${size}px` }}
    >
      {text}
    </div>
  );
}
