import { describe, expect, it } from 'vitest';
import type { Receipt, Reminders, Stats } from '../../commands';
import { receiptFixture } from '../../testing/receipts';
import {
  actionsCount,
  avatarLetter,
  backupTitle,
  currentMonthTitle,
  deadlinePill,
  greetingHeading,
  greetingName,
  monthAndYear,
  monthPanelLine,
  receiptLoad,
  receiptsCaption,
  reportFileName,
} from './rules';

function stats(values: Partial<Stats>): Stats {
  return {
    month_amount: 0,
    month_count: 0,
    prev_month_amount: 0,
    fy_amount: 0,
    fy_label: 'FY 2026-27',
    total_amount: 0,
    total_count: 0,
    void_count: 0,
    avg_amount: 0,
    client_count: 0,
    org_count: 0,
    place_count: 0,
    monthly: [],
    ...values,
  };
}

const reminders = (values: Partial<Reminders>): Reminders => ({ due_clients: [], deadlines: [], backup_days: 0, ...values });

describe('month panel line', () => {
  it.each<[string, Partial<Stats>, string]>([
    ['a rise', { prev_month_amount: 40000, month_amount: 50000 }, '▲ 25% vs last month (₹40T)'],
    ['a fall', { prev_month_amount: 50000, month_amount: 40000 }, '▼ 20% vs last month (₹50T)'],
    ['no change counts as a rise', { prev_month_amount: 40000, month_amount: 40000 }, '▲ 0% vs last month (₹40T)'],
    ['nothing yet this month', { prev_month_amount: 1200, month_amount: 0 }, '▼ 100% vs last month (₹1.2T)'],
    ['a half rounds up', { prev_month_amount: 200, month_amount: 229 }, '▲ 15% vs last month (₹200)'],
    ['a fall of a half rounds up in size', { prev_month_amount: 200, month_amount: 171 }, '▼ 15% vs last month (₹200)'],
    ['just below a half', { prev_month_amount: 1000, month_amount: 1144.9 }, '▲ 14% vs last month (₹1T)'],
    ['first collections', { prev_month_amount: 0, month_amount: 500, month_count: 1 }, 'first collections this month'],
    ['nothing in either month', { prev_month_amount: 0, month_amount: 0 }, '0 receipts this month'],
  ])('%s', (_label, values, line) => {
    expect(monthPanelLine(stats(values), null)).toBe(line);
  });

  it('while the stats are missing it counts none; a report message wins over everything', () => {
    expect(monthPanelLine(null, null)).toBe('0 receipts this month');
    expect(monthPanelLine(stats({ prev_month_amount: 40000, month_amount: 50000 }), 'Report saved.')).toBe('Report saved.');
    expect(monthPanelLine(null, 'Could not save the report.')).toBe('Could not save the report.');
  });
});

describe('actions needed', () => {
  it.each<[number, string | null]>([
    [-1, 'Never backed up'],
    [0, null],
    [13, null],
    [14, 'No backup in 14 days'],
    [400, 'No backup in 400 days'],
    [-3, null],
  ])('backup_days %i', (days, title) => {
    expect(backupTitle(reminders({ backup_days: days }))).toBe(title);
  });

  it('no backup row before the reminders arrive', () => {
    expect(backupTitle(null)).toBeNull();
  });

  it.each<[number, string, boolean]>([
    [0, 'today', true],
    [1, '1d left', true],
    [7, '7d left', true],
    [8, '8d left', false],
    [45, '45d left', false],
  ])('deadline %i days away', (days, text, urgent) => {
    expect(deadlinePill(days)).toEqual({ text, urgent });
  });

  it('counts due people, deadlines, and one each for unpaid receipts and the backup row', () => {
    const due = { id: 'c1', name: 'Asha', contact: '', last_date: '2026-01-01', days_since: 90 };
    const deadline = { date: '2026-12-15', label: 'Advance tax instalment (Q3)', days_left: 3 };
    const full = reminders({ due_clients: [due, { ...due, id: 'c2' }], deadlines: [deadline], backup_days: -1 });
    expect(actionsCount(full, { count: 3, sum: 900 })).toBe(5);
    expect(actionsCount({ ...full, backup_days: 2 }, { count: 0, sum: 0 })).toBe(3);
    expect(actionsCount(null, { count: 1, sum: 10 })).toBe(1);
    expect(actionsCount(null, { count: 0, sum: 0 })).toBe(0);
  });
});

describe('receipt load', () => {
  const receipt = (n: number, values: Partial<Receipt> = {}): Receipt =>
    receiptFixture({ id: `r${n}`, receipt_number: `RCP-${n}`, ...values });

  it('keeps the first five, void included, and sums only active unpaid receipts of the whole list', () => {
    const all = [
      receipt(9, { status: 'void', paid: false, amount: 7000 }),
      receipt(8, { paid: false, amount: 250.5 }),
      receipt(7),
      receipt(6),
      receipt(5),
      receipt(4),
      receipt(3, { paid: false, amount: 1000 }),
    ];
    const load = receiptLoad(all);
    expect(load.recent.map((r) => r.id)).toEqual(['r9', 'r8', 'r7', 'r6', 'r5']);
    expect(load.unpaid).toEqual({ count: 2, sum: 1250.5 });
    expect(receiptLoad([])).toEqual({ recent: [], unpaid: { count: 0, sum: 0 } });
  });
});

describe('greeting', () => {
  it.each<[string, string]>([
    ['Nalvern Tax Services', 'Nalvern'],
    ['Asha\tRao', 'Asha'],
    ['Mehta', 'Mehta'],
    [' Leading space', ''],
    ['', ''],
  ])('the name of %j is %j', (profile, name) => {
    expect(greetingName(profile)).toBe(name);
  });

  it.each<[number, string, string]>([
    [0, 'Asha', 'Good morning, Asha 👋'],
    [11, 'Asha', 'Good morning, Asha 👋'],
    [12, 'Asha', 'Good afternoon, Asha 👋'],
    [16, '', 'Good afternoon 👋'],
    [17, 'Asha', 'Good evening, Asha 👋'],
    [23, '', 'Good evening 👋'],
  ])('at %i with %j', (hour, name, heading) => {
    expect(greetingHeading(hour, name)).toBe(heading);
  });

  it('the avatar takes the first letter in capitals, else the product initial', () => {
    expect(['nalvern', 'Éva', ''].map(avatarLetter)).toEqual(['N', 'É', 'Q']);
  });
});

describe('dates', () => {
  it('the report is named by the UTC date: 03:00 on 15 August in India is still 14 August', () => {
    expect(reportFileName(new Date('2026-08-15T03:00:00+05:30'))).toBe('Quorvi-report-2026-08-14.xlsx');
    expect(reportFileName(new Date('2026-08-15T05:30:00+05:30'))).toBe('Quorvi-report-2026-08-15.xlsx');
  });

  it('the month title is the local long month and year in capitals', () => {
    expect(currentMonthTitle(new Date(2026, 7, 31, 23, 59))).toBe('AUGUST 2026');
    expect(currentMonthTitle(new Date(2026, 8, 1))).toBe('SEPTEMBER 2026');
  });

  it('a receipt row shows the short month and year of its date', () => {
    expect(['2026-08-02', '2026-09-30', '2027-01-15'].map(monthAndYear)).toEqual(['Aug 2026', 'Sept 2026', 'Jan 2027']);
  });
});

describe('receipts card caption', () => {
  it.each<[Partial<Stats> | null, string]>([
    [{ total_count: 12, void_count: 2, month_count: 3 }, '3 this month · 2 void'],
    [{ total_count: 5, void_count: 0, month_count: 1 }, '1 this month'],
    [null, '0 this month'],
  ])('%j', (values, caption) => {
    expect(receiptsCaption(values === null ? null : stats(values))).toBe(caption);
  });
});
