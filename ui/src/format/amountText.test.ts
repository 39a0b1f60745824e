import { describe, expect, it } from 'vitest';
import { readAmountText } from './amountText';

describe('readAmountText', () => {
  it.each<[string, number]>([
    ['1200', 1200],
    [' 12.5 ', 12.5],
    ['+7', 7],
    ['-5', -5],
    ['.5', 0.5],
    ['5.', 5],
    ['1e3', 1000],
    ['2.5E-1', 0.25],
    ['', 0],
    ['   ', 0],
  ])('%j reads as %d', (text, value) => {
    expect(readAmountText(text)).toBe(value);
  });

  it.each(['1,200', '12 rupees', '₹500', '0x10', 'Infinity', '1e', '--1', '1.2.3', 'abc'])('%j is no number', (text) => {
    expect(readAmountText(text)).toBeNaN();
  });
});
