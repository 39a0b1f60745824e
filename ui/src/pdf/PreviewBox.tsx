// A receipt's PDF drawn by the page in a box of its own: the pages fitted to
// the box's width on the dark surround, one under the other, scrolling when
// taller than the box. Nothing else is in the box (no viewer, no tool bar),
// and until the first picture is drawn it reads "Rendering preview…". The
// address belongs to the caller, who releases it once it is replaced.
import { useEffect, useRef, useState } from 'react';
import { cx } from '../kit';
import { loadPdfJs } from './pdfjs';
import { PdfSheets, type SheetsState } from './sheets';

export interface PreviewBoxProps {
  /** The PDF to show; until the first one is drawn the box waits. */
  address: string | null;
  /** The box's accessible name. */
  label: string;
  /** The box's shape and place in its screen. */
  className?: string;
}

export function PreviewBox({ address, label, className }: PreviewBoxProps) {
  const holder = useRef<HTMLDivElement>(null);
  const sheets = useRef<PdfSheets | null>(null);
  const [state, setState] = useState<SheetsState>({ drawn: false, busy: false });

  useEffect(() => {
    const element = holder.current;
    if (element === null) return;
    const painter = new PdfSheets(element, setState);
    sheets.current = painter;
    // The library loads while the first document is still being laid out.
    loadPdfJs().catch(() => undefined);

    let width = 0;
    const measure = () => painter.resize(width, window.devicePixelRatio || 1);
    const observer = new ResizeObserver(([entry]) => {
      width = entry.contentRect.width;
      measure();
    });
    observer.observe(element);
    // A window moved to a screen of another scale draws its pages again.
    let scale: MediaQueryList | null = null;
    const watchScale = () => {
      scale?.removeEventListener('change', onScale);
      scale = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
      scale.addEventListener('change', onScale);
    };
    const onScale = () => {
      watchScale();
      measure();
    };
    watchScale();

    return () => {
      observer.disconnect();
      scale?.removeEventListener('change', onScale);
      painter.close();
      sheets.current = null;
    };
  }, []);

  useEffect(() => {
    sheets.current?.show(address);
  }, [address]);

  return (
    <div
      role="img"
      aria-label={label}
      aria-busy={state.busy}
      tabIndex={0}
      className={cx('relative overflow-x-hidden overflow-y-auto bg-[#3a3f3d] [scrollbar-gutter:stable_both-edges]', className)}
    >
      <div ref={holder} className="flex flex-col items-start gap-3 p-3 *:h-auto *:bg-white *:shadow-[0_1px_4px_rgba(0,0,0,0.35)]" />
      {!state.drawn && (
        <span className="absolute inset-0 flex items-center justify-center text-sm text-paper-faint">Rendering preview…</span>
      )}
    </div>
  );
}
