import { describe, expect, it } from 'vitest';
import { formatDateLabel, formatMonthLabel, todayIso } from './dates';
import { currentFiscalYearLabel } from './fiscalYear';

describe('month and date labels', () => {
  it.each([
    ['2026-01', 'Jan'],
    ['2026-08', 'Aug'],
    ['2026-09', 'Sept'],
    ['2026-12', 'Dec'],
    ['not a month', 'not a month'],
  ])('formatMonthLabel(%s) = %s', (month, label) => {
    expect(formatMonthLabel(month)).toBe(label);
  });

  it.each([
    ['2026-08-02', '02-Aug-2026'],
    ['2026-09-05', '05-Sept-2026'],
    ['2026-09-15', '15-Sept-2026'],
    ['2026-03-31', '31-Mar-2026'],
    ['2026-01-01', '01-Jan-2026'],
    ['', ''],
  ])('formatDateLabel(%s) = %s', (date, label) => {
    expect(formatDateLabel(date)).toBe(label);
  });

  it('reads dates as local midnight, so no time zone moves the day', () => {
    // The first and last day of a month are where a UTC reading would slip.
    const days = ['2026-04-01', '2026-04-30', '2027-02-28', '2028-02-29'];
    expect(days.map(formatDateLabel)).toEqual(['01-Apr-2026', '30-Apr-2026', '28-Feb-2027', '29-Feb-2028']);
  });

  it('todayIso pads month and day', () => {
    expect(todayIso(new Date(2026, 0, 5, 23, 59))).toBe('2026-01-05');
    expect(todayIso(new Date(2026, 11, 31, 0, 0))).toBe('2026-12-31');
  });
});

describe('financial year', () => {
  it.each([
    [new Date(2026, 2, 31, 23, 59), '2025-26'],
    [new Date(2026, 3, 1, 0, 0), '2026-27'],
    [new Date(2026, 11, 31), '2026-27'],
    [new Date(2027, 0, 1), '2026-27'],
    [new Date(2099, 3, 1), '2099-00'],
    [new Date(2100, 2, 1), '2099-00'],
    [new Date(2009, 5, 1), '2009-10'],
  ])('%s is in %s', (now, label) => {
    expect(currentFiscalYearLabel(now)).toBe(label);
  });
});
