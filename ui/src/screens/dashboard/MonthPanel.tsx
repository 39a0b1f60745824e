// This month's collections on the forest panel: the amount, the trend line
// and "Download Report", whose message takes the line for 4 seconds.
import { useEffect, useRef, useState } from 'react';
import { exportXlsx, saveDialog, type Stats } from '../../commands';
import { formatCurrency } from '../../format';
import { DownloadIcon, LoadFailure } from '../../kit';
import { currentMonthTitle, dash, monthPanelLine, reportFileName } from './rules';

const reportMessageMs = 4000;

/** The receipt strip behind the month's figure: zig-zag foot, three lines, a tick. */
function ReceiptArt() {
  return (
    <svg
      viewBox="0 0 200 260"
      aria-hidden="true"
      className="pointer-events-none absolute top-1/2 -right-4 h-[210%] -translate-y-1/2 opacity-[0.06]"
      fill="none"
      stroke="currentColor"
      strokeWidth="3"
      strokeLinecap="round"
      strokeLinejoin="round"
    >
      <path d="M30 12h140v228l-17.5-12-17.5 12-17.5-12L100 240l-17.5-12L65 240l-17.5-12L30 240z" />
      <path d="M58 62h84M58 94h84M58 126h52" />
      <circle cx="128" cy="180" r="24" />
      <path d="m117 180 8 8 15-16" />
    </svg>
  );
}

export interface MonthPanelProps {
  stats: Stats | null;
  /** The failed stats load's text, shown in place of the line under the amount. */
  failure: string | null;
  now: Date;
}

export function MonthPanel({ stats, failure, now }: MonthPanelProps) {
  const [message, setMessage] = useState<string | null>(null);
  const timers = useRef<number[]>([]);

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach((t) => window.clearTimeout(t));
  }, []);

  const downloadReport = async () => {
    let text: string;
    try {
      const path = await saveDialog({
        title: 'Save collection report',
        defaultPath: reportFileName(new Date()),
        filters: [{ name: 'Excel workbook', extensions: ['xlsx'] }],
      });
      if (path === null) return;
      await exportXlsx(path);
      text = 'Report saved.';
    } catch (reason) {
      console.error(reason);
      text = 'Could not save the report.';
    }
    setMessage(text);
    // Clears whatever message shows when it fires, a later one included.
    timers.current.push(window.setTimeout(() => setMessage(null), reportMessageMs));
  };

  return (
    <section aria-label="This month" className="relative overflow-hidden rounded-xl bg-forest px-9 py-8 text-on-forest">
      <ReceiptArt />
      <div className="relative">
        <div className="flex items-center justify-between gap-3">
          <div className="font-mono text-[11px] font-medium uppercase tracking-[0.2em] text-on-forest-dim">
            Collected · {currentMonthTitle(now)}
          </div>
          <button
            type="button"
            onClick={() => void downloadReport()}
            className="inline-flex items-center gap-1 rounded-lg border border-on-forest-dim/40 px-3 py-1.5 text-xs font-medium text-on-forest transition-colors hover:bg-white/10"
          >
            <DownloadIcon size={12} /> Download Report
          </button>
        </div>
        <div data-testid="month-amount" className="tabular mt-4 font-display text-[64px] font-medium leading-none tracking-[-0.025em]">
          {stats ? formatCurrency(stats.month_amount) : dash}
        </div>
        {/* The report's message still comes first: it answers the user's own click. */}
        {stats === null && failure !== null && message === null ? (
          <LoadFailure text={failure} onForest className="mt-3" />
        ) : (
          <div data-testid="month-line" className="mt-3 text-sm text-on-forest-dim">
            {monthPanelLine(stats, message)}
          </div>
        )}
      </div>
    </section>
  );
}
