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

/** The tally after `event` and the percentage to report, if any: -1 while
 *  no size was announced, else done / total rounded, never past 100. */
export function tallyDownload(tally: DownloadTally, event: DownloadEvent): { tally: DownloadTally; percent?: number } {
  switch (event.event) {
    case 'Started': {
      const length = event.data?.contentLength;
      return { tally: { total: typeof length === 'number' && length > 0 ? length : 0, done: tally.done } };
    }
    case 'Progress': {
      const next = { total: tally.total, done: tally.done + event.data.chunkLength };
      const percent = next.total > 0 ? Math.min(100, Math.round((next.done / next.total) * 100)) : -1;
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
