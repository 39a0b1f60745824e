// Whole percentages and bar heights, shared by the dashboard and analytics.

/** A whole number, halves up. Fifteen significant digits first, so a share
 *  that is a half on paper (2900 / 200) is not lost to a float just below it. */
export function roundHalfUp(value: number): number {
  return Math.round(Number(value.toPrecision(15)));
}

/** A bar's height in percent of its area: at least `floor` for any amount
 *  above 0, none at all for 0 (or less). */
export function barPercent(amount: number, maximum: number, floor: number): number | null {
  if (!(amount > 0)) return null;
  return Math.max((amount / Math.max(maximum, 1)) * 100, floor);
}
