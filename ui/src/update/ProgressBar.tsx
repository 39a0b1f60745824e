import { progressText, progressWidth } from './progress';

/** The download bar with its text; `className` sets the width. */
export function ProgressBar({ percent, className }: { percent: number; className?: string }) {
  return (
    <div className={className}>
      <div
        role="progressbar"
        aria-label="Update download"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent < 0 ? undefined : Math.min(100, percent)}
        className="h-1.5 overflow-hidden rounded-full bg-surface-2"
      >
        <div className="h-full rounded-full bg-mint-deep transition-all" style={{ width: progressWidth(percent) }} />
      </div>
      <div className="mt-1.5 text-xs text-paper-faint">{progressText(percent)}</div>
    </div>
  );
}
