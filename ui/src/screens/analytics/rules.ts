// The analytics screen's shares, colours and bar sizes.
import type { ModeSplit, TopEntry } from '../../commands';
import { roundHalfUp } from '../../format';

/** Each payment mode's background class; a mode the program does not know
 *  gets the plain accent at half strength. Classes rather than inline
 *  colour-mix() styles: the utilities fall back to the plain variable where
 *  the web view cannot mix colours, and an inline mix would draw nothing. */
export function modeClass(mode: string): string {
  switch (mode) {
    case 'Cash':
      return 'bg-mint-deep';
    case 'UPI':
      return 'bg-mint-deep/55';
    case 'Bank Transfer':
      return 'bg-mint-deep/25';
    default:
      return 'bg-mint/50';
  }
}

export interface ModeShare extends ModeSplit {
  /** Exact percent, the stacked segment's width. */
  share: number;
  /** Whole percent as listed, "33%". */
  label: string;
}

export function modeShares(split: readonly ModeSplit[]): ModeShare[] {
  const total = split.reduce((sum, m) => sum + m.amount, 0);
  const base = total === 0 ? 1 : total;
  return split.map((m) => {
    const share = (m.amount / base) * 100;
    return { ...m, share, label: `${roundHalfUp(share)}%` };
  });
}

/** Each top client's fill of its track, in percent of the largest amount. */
export function clientTracks(clients: readonly TopEntry[]): number[] {
  const maximum = Math.max(1, ...clients.map((c) => c.amount));
  return clients.map((c) => (c.amount / maximum) * 100);
}
