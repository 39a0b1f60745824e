import { describe, expect, it } from 'vitest';
import { barPercent, roundHalfUp } from './percent';

describe('bars', () => {
  it('six months of 0, 0, 100, 0, 0, 100000 give 5 % and 100 % bars and none for 0', () => {
    const amounts = [0, 0, 100, 0, 0, 100000];
    const max = Math.max(1, ...amounts);
    expect(amounts.map((a) => barPercent(a, max, 5))).toEqual([null, null, 5, null, null, 100]);
  });

  it.each<[number, number, number, number | null]>([
    [50, 100000, 6, 6],
    [50000, 100000, 6, 50],
    [0.4, 0, 5, 40],
    [-20, 100, 5, null],
  ])('%d of a maximum %d with a floor of %d', (amount, maximum, floor, percent) => {
    expect(barPercent(amount, maximum, floor)).toBe(percent);
  });
});

describe('rounding halves up', () => {
  it.each<[number, number]>([
    [2500.5, 2501],
    [2500.49, 2500],
    [(29 / 200) * 100, 15],
    [0.5, 1],
    [0, 0],
    [1234567890123.4, 1234567890123],
  ])('%d -> %d', (value, whole) => {
    expect(roundHalfUp(value)).toBe(whole);
  });
});
