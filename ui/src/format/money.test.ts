import { describe, expect, it } from 'vitest';
import { formatCompactCurrency, formatCurrency } from './money';

describe('formatCurrency', () => {
  it.each([
    [0, '₹0'],
    [5, '₹5'],
    [999, '₹999'],
    [1000, '₹1,000'],
    [2500, '₹2,500'],
    [150000, '₹1,50,000'],
    [1234567, '₹12,34,567'],
    [123456789.456, '₹12,34,56,789.46'],
    [2500.5, '₹2,500.5'],
    [2500.456, '₹2,500.46'],
    [0.1 + 0.2, '₹0.3'],
    [1.005, '₹1.01'],
    [99999.999, '₹1,00,000'],
    [0.995, '₹1'],
    [0.004, '₹0'],
    [-2500, '-₹2,500'],
    [-1234.567, '-₹1,234.57'],
    [-0.001, '₹0'],
    [-0, '₹0'],
    [1e21, '₹1,00,00,00,00,00,00,00,00,00,000'],
    [5e-7, '₹0'],
    [1.5e-2, '₹0.02'],
  ])('%s -> %s', (amount, text) => {
    expect(formatCurrency(amount)).toBe(text);
  });

  // Node's own ICU serves as an independent oracle for the Indian currency
  // form (its grouping and rounding have not changed between CLDR versions);
  // the one intended difference is a negative amount that rounds to zero.
  it('agrees with the English (India) currency format on a spread of amounts', () => {
    const intl = new Intl.NumberFormat('en-IN', {
      style: 'currency',
      currency: 'INR',
      minimumFractionDigits: 0,
      maximumFractionDigits: 2,
    });
    let seed = 7;
    const next = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
    const mismatches: string[] = [];
    for (let i = 0; i < 5000; i += 1) {
      const magnitude = Math.floor(next() * 14) - 3;
      const raw = next() * 10 ** magnitude * (next() < 0.2 ? -1 : 1);
      const amount = next() < 0.5 ? Math.round(raw * 1000) / 1000 : raw;
      const expected = intl.format(amount).replace(/^-₹0$/, '₹0');
      if (formatCurrency(amount) !== expected) mismatches.push(`${amount}: ${formatCurrency(amount)} vs ${expected}`);
    }
    expect(mismatches).toEqual([]);
  });
});

describe('formatCompactCurrency', () => {
  it.each([
    [0, '₹0'],
    [5, '₹5'],
    [999.94, '₹999.9'],
    [999.95, '₹1T'],
    [1000, '₹1T'],
    [1050, '₹1.1T'],
    [2500, '₹2.5T'],
    [12345, '₹12.3T'],
    [9999, '₹10T'],
    [99949, '₹99.9T'],
    [99999, '₹1L'],
    [150000, '₹1.5L'],
    [1234567, '₹12.3L'],
    [9999999, '₹1Cr'],
    [123456789, '₹12.3Cr'],
    [1234567890, '₹123.5Cr'],
    [9999999999, '₹1TCr'],
    [12345678901, '₹1.2TCr'],
    [123456789012, '₹12.3TCr'],
    [999999999999, '₹1LCr'],
    [1234567890123, '₹1.2LCr'],
    [1e15, '₹1000LCr'],
    [0.04, '₹0'],
    [0.05, '₹0.1'],
    [-150000, '₹-1.5L'],
  ])('%s -> %s', (amount, text) => {
    expect(formatCompactCurrency(amount)).toBe(text);
  });
});
