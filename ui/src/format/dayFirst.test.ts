import { describe, expect, it } from 'vitest';
import { dayFirstText, readDayFirst, typedDayFirst } from './dayFirst';

describe('readDayFirst', () => {
  it.each([
    ['10112026', { kind: 'date', iso: '2026-11-10' }],
    ['10/11/2026', { kind: 'date', iso: '2026-11-10' }],
    [' 10.11.2026 ', { kind: 'date', iso: '2026-11-10' }],
    ['10-11-2026', { kind: 'date', iso: '2026-11-10' }],
    ['1/1/2026', { kind: 'date', iso: '2026-01-01' }],
    ['29022028', { kind: 'date', iso: '2028-02-29' }],
    ['', { kind: 'empty' }],
    ['1', { kind: 'partial' }],
    ['10/', { kind: 'partial' }],
    ['1011', { kind: 'partial' }],
    ['10/11/26', { kind: 'partial' }],
    ['29022026', { kind: 'invalid' }],
    ['31/04/2026', { kind: 'invalid' }],
    ['32', { kind: 'invalid' }],
    ['10/13', { kind: 'invalid' }],
    ['00/11/2026', { kind: 'invalid' }],
    ['101120261', { kind: 'invalid' }],
    ['10/11/2026/1', { kind: 'invalid' }],
    ['/11/2026', { kind: 'invalid' }],
    ['10 Nov 2026', { kind: 'invalid' }],
    ['2026-11-10', { kind: 'invalid' }],
    ['10/11/0999', { kind: 'invalid' }],
  ])('%j reads as %j', (text, reading) => {
    expect(readDayFirst(text)).toEqual(reading);
  });
});

describe('typedDayFirst', () => {
  // Each key typed at the end, as the field lays the text out after it.
  const typed = (keys: string) => [...keys].reduce((text, key) => typedDayFirst(text + key), '');

  it.each([
    ['10112026', '10/11/2026'],
    ['10/11/2026', '10/11/2026'],
    ['1/1/2026', '01/01/2026'],
    ['10.11.2026', '10/11/2026'],
    ['1011202699', '10/11/2026'],
    ['10//11', '10/11/'],
    ['/', ''],
    ['1', '1'],
    ['10', '10/'],
  ])('keys %j give %j', (keys, text) => {
    expect(typed(keys)).toBe(text);
    // What the keys meant is what the laid-out text means.
    const meant = readDayFirst(keys);
    if (meant.kind === 'date') expect(readDayFirst(text)).toEqual(meant);
  });

  it('leaves a text with letters as typed, for the field to refuse', () => {
    expect(typedDayFirst('10/x')).toBe('10/x');
  });
});

describe('dayFirstText', () => {
  it.each([
    ['2026-11-10', '10/11/2026'],
    ['', ''],
    ['10/11/2026', ''],
  ])('%j shows as %j', (iso, text) => {
    expect(dayFirstText(iso)).toBe(text);
  });
});
