import { describe, expect, it } from 'vitest';
import { clientTracks, modeClass, modeShares } from './rules';

const entry = (name: string, amount: number) => ({ name, amount, count: 1, last_date: null });

describe('mode shares', () => {
  it.each<[string, number[], number[], string[]]>([
    ['one and two', [2, 1], [200 / 3, 100 / 3], ['67%', '33%']],
    ['a half rounds up', [29, 171], [14.5, 85.5], ['15%', '86%']],
    ['a single mode', [900], [100], ['100%']],
    ['nothing collected', [0, 0], [0, 0], ['0%', '0%']],
  ])('%s', (_label, amounts, widths, labels) => {
    const shares = modeShares(amounts.map((amount, i) => ({ mode: `M${i}`, amount, count: 1 })));
    shares.forEach((s, i) => expect(s.share).toBeCloseTo(widths[i], 10));
    expect(shares.map((s) => s.label)).toEqual(labels);
  });

  it('keeps the answered order and the counts', () => {
    const shares = modeShares([
      { mode: 'UPI', amount: 300, count: 4 },
      { mode: 'Cash', amount: 100, count: 1 },
    ]);
    expect(shares.map((s) => [s.mode, s.count, s.label])).toEqual([['UPI', 4, '75%'], ['Cash', 1, '25%']]);
  });
});

describe('mode colours', () => {
  it.each<[string, string]>([
    ['Cash', 'bg-mint-deep'],
    ['UPI', 'bg-mint-deep/55'],
    ['Bank Transfer', 'bg-mint-deep/25'],
    ['Cheque', 'bg-mint/50'],
    ['cash', 'bg-mint/50'],
  ])('%s', (mode, colour) => {
    expect(modeClass(mode)).toBe(colour);
  });
});

describe('client tracks', () => {
  it('fill to the share of the largest amount', () => {
    expect(clientTracks([entry('A', 400), entry('B', 100)])).toEqual([100, 25]);
    expect(clientTracks([entry('A', 0.5)])).toEqual([50]);
    expect(clientTracks([])).toEqual([]);
  });
});
