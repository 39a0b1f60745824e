// The dashboard's figures and texts, apart from their drawing: trend line,
// reminders, greeting and the report's file name.
import type { Receipt, Reminders, Stats } from '../../commands';
import { formatCompactCurrency, roundHalfUp, shortMonthNames } from '../../format';

const longMonthNames = [
  'January', 'February', 'March', 'April', 'May', 'June',
  'July', 'August', 'September', 'October', 'November', 'December',
] as const;

/** A figure whose answer is missing. */
export const dash = '—';

/** "1 receipt", "3 receipts". */
export function receiptCount(count: number): string {
  return `${count} receipt${count === 1 ? '' : 's'}`;
}

/** The line under the month's big amount, the first that applies. */
export function monthPanelLine(stats: Stats | null, message: string | null): string {
  if (message !== null) return message;
  if (stats !== null && stats.prev_month_amount > 0) {
    const p = ((stats.month_amount - stats.prev_month_amount) / stats.prev_month_amount) * 100;
    const arrow = p >= 0 ? '▲' : '▼';
    return `${arrow} ${roundHalfUp(Math.abs(p))}% vs last month (${formatCompactCurrency(stats.prev_month_amount)})`;
  }
  if (stats !== null && stats.prev_month_amount === 0 && stats.month_amount > 0) return 'first collections this month';
  return `${stats?.month_count ?? 0} receipts this month`;
}

/** The backup row's title, or null when no row shows. */
export function backupTitle(reminders: Reminders | null): string | null {
  if (reminders === null) return null;
  const days = reminders.backup_days;
  if (days === -1) return 'Never backed up';
  if (days >= 14) return `No backup in ${days} days`;
  return null;
}

export interface DeadlinePill {
  text: string;
  urgent: boolean;
}

/** "today" or "N d left"; a week or less away is urgent. */
export function deadlinePill(daysLeft: number): DeadlinePill {
  return { text: daysLeft === 0 ? 'today' : `${daysLeft}d left`, urgent: daysLeft <= 7 };
}

export interface UnpaidSummary {
  count: number;
  sum: number;
}

/** The newest five receipts (void ones included) and the active unpaid ones
 *  of the whole list, in one pass: only these leave the answer. */
export function receiptLoad(all: readonly Receipt[]): { recent: Receipt[]; unpaid: UnpaidSummary } {
  let count = 0;
  let sum = 0;
  for (const r of all) {
    if (r.status === 'active' && !r.paid) {
      count += 1;
      sum += r.amount;
    }
  }
  return { recent: all.slice(0, 5), unpaid: { count, sum } };
}

/** Due people, deadlines, one for any unpaid receipt, one for the backup row. */
export function actionsCount(reminders: Reminders | null, unpaid: UnpaidSummary): number {
  let count = (reminders?.due_clients.length ?? 0) + (reminders?.deadlines.length ?? 0);
  if (unpaid.count > 0) count += 1;
  if (backupTitle(reminders) !== null) count += 1;
  return count;
}

/** The first word of the business name; nothing when the name starts with
 *  white space or is empty. */
export function greetingName(profileName: string): string {
  return profileName.split(/\s+/u)[0] ?? '';
}

export function greeting(hour: number): string {
  if (hour < 12) return 'Good morning';
  if (hour < 17) return 'Good afternoon';
  return 'Good evening';
}

export function greetingHeading(hour: number, name: string): string {
  return `${greeting(hour)}${name === '' ? '' : `, ${name}`} 👋`;
}

/** The avatar's letter: the name's first letter, or the product's initial. */
export function avatarLetter(name: string): string {
  const first = [...name][0];
  return first === undefined ? 'Q' : first.toUpperCase();
}

/** "AUGUST 2026" for any day of August 2026, local time. */
export function currentMonthTitle(now: Date): string {
  return `${longMonthNames[now.getMonth()]} ${now.getFullYear()}`.toUpperCase();
}

/** The report is named by the UTC date, whatever the local day. */
export function reportFileName(now: Date): string {
  return `Quorvi-report-${now.toISOString().slice(0, 10)}.xlsx`;
}

/** The "Receipts" card's caption. */
export function receiptsCaption(stats: Stats | null): string {
  const month = `${stats?.month_count ?? 0} this month`;
  return stats !== null && stats.void_count > 0 ? `${month} · ${stats.void_count} void` : month;
}

/** A receipt date's short month and year: "Aug 2026", "Sept 2026". */
export function monthAndYear(date: string): string {
  const month = Number(date.slice(5, 7));
  const name = shortMonthNames[month - 1] ?? '';
  return `${name} ${date.slice(0, 4)}`;
}
