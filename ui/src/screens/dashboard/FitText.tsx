import { useLayoutEffect, useRef } from 'react';
import { cx } from '../../kit';

/** One line of text at `size` px, made smaller only as far as needed to show
 *  it whole in a narrow card (large amounts in a small window). */
export function FitText({ text, size, className }: { text: string; size: number; className?: string }) {
  const ref = useRef<HTMLDivElement | null>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const fit = () => {
      el.style.fontSize = `${size}px`;
      if (el.scrollWidth > el.clientWidth && el.clientWidth > 0) {
        el.style.fontSize = `${Math.floor(((size * el.clientWidth) / el.scrollWidth) * 10) / 10}px`;
      }
    };
    fit();
    const watcher = new ResizeObserver(fit);
    watcher.observe(el.parentElement ?? el);
    return () => watcher.disconnect();
  }, [text, size]);
  return (
    <div ref={ref} className={cx('overflow-hidden whitespace-nowrap', className)} style={{ fontSize: size, height: size, lineHeight: `${size}px` }}>
      {text}
    </div>
  );
}
