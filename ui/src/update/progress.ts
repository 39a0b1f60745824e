// The progress arithmetic of an update download, kept apart from the bridge
// so every rule of it can be checked on plain events.

/** One message of the updater's download channel. */
export type DownloadEvent =
  | { event: 'Started'; data?: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

export interface DownloadTally {
  total: number;
  done: number;
}

export const startTally = (): DownloadTally => ({ total: 0, done: 0 });

/** done / total × 100 to the nearest whole number, halves upwards, worked
 *  in integers: the floating-point quotient of an exact half can land just
 *  below it (23 of 40 gives 57.49999…). BigInt, as an announced size may be
 *  past the range where 200 × done stays exact in a double. */
export function wholePercent(done: number, total: number): number {
  const d = BigInt(Math.trunc(done));
  const t = BigInt(Math.trunc(total));
  return Number((200n * d + t) / (2n * t));
}

/** The tally after `event` and the percentage to report, if any: -1 while
 *  no size was announced, else done / total rounded, never past 100. */
export function tallyDownload(tally: DownloadTally, event: DownloadEvent): { tally: DownloadTally; percent?: number } {
  switch (event.event) {
    case 'Started': {
      const length = event.data?.contentLength;
      return { tally: { total: typeof length === 'number' && length >= 1 ? Math.floor(length) : 0, done: tally.done } };
    }
    case 'Progress': {
      const next = { total: tally.total, done: tally.done + event.data.chunkLength };
      const percent = next.total > 0 ? Math.min(100, wholePercent(next.done, next.total)) : -1;
      return { tally: next, percent };
    }
    case 'Finished':
      return { tally, percent: 100 };
    default:
      return { tally };
  }
}

/** The bar's fill: a fixed 40 % while the size is unknown. */
export function progressWidth(percent: number): string {
  if (percent < 0) return '40%';
  return `${Math.min(100, percent)}%`;
}

export function progressText(percent: number): string {
  return percent >= 100 ? 'Restarting…' : 'Downloading update…';
}
