// Month and date labels in the English (India) forms, written out here so
// every web engine gives the same text ("Sept", "02-Aug-2026").

export const shortMonthNames = [
  'Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sept', 'Oct', 'Nov', 'Dec',
] as const;

const pad2 = (n: number) => String(n).padStart(2, '0');

/** The text read as a local calendar date at midnight (out-of-range days
 *  roll over as the calendar does), or null when it is no date at all. */
function localDate(year: number, month: number, day: number): Date | null {
  if (![year, month, day].every(Number.isFinite)) return null;
  const date = new Date(2000, 0, 1);
  date.setFullYear(year, month - 1, day);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** "2026-08" -> "Aug"; text that is no month is shown as it is. */
export function formatMonthLabel(month: string): string {
  const match = /^(\d{4})-(\d{1,2})$/.exec(month);
  const date = match ? localDate(Number(match[1]), Number(match[2]), 1) : null;
  return date ? shortMonthNames[date.getMonth()] : month;
}

/** "2026-08-02" -> "02-Aug-2026"; text that is no date is shown as it is. */
export function formatDateLabel(date: string): string {
  const match = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(date);
  const day = match ? localDate(Number(match[1]), Number(match[2]), Number(match[3])) : null;
  if (!day) return date;
  return `${pad2(day.getDate())}-${shortMonthNames[day.getMonth()]}-${day.getFullYear()}`;
}

/** Today's local date as YYYY-MM-DD. */
export function todayIso(now: Date = new Date()): string {
  return `${now.getFullYear()}-${pad2(now.getMonth() + 1)}-${pad2(now.getDate())}`;
}
