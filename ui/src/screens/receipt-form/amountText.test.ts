import { describe, expect, it } from 'vitest';
import { receiptQuery } from '../receipts/ReceiptsList';
import { readAmountBound, readAmountText } from './amountText';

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

describe('the receipts query', () => {
  const blank = { search: '', dateFrom: '', dateTo: '', amountMin: '', amountMax: '' };

  it.each<[string, Partial<typeof blank>, Record<string, unknown>]>([
    ['nothing typed sends nothing', {}, {}],
    ['the search goes as typed', { search: '  rcp-12 ' }, { search: '  rcp-12 ' }],
    ['dates and numeric bounds', { dateFrom: '2026-04-01', dateTo: '2027-03-31', amountMin: '500', amountMax: ' 2500.5 ' }, { date_from: '2026-04-01', date_to: '2027-03-31', amount_min: 500, amount_max: 2500.5 }],
    ['a bound that is no number bounds nothing', { amountMin: 'abc', amountMax: '1,000' }, { amount_min: null, amount_max: null }],
    ['a bound of blanks bounds nothing', { amountMin: '  ' }, { amount_min: null }],
  ])('%s', (_label, typed, query) => {
    expect(receiptQuery({ ...blank, ...typed })).toEqual(query);
    expect(readAmountBound(typed.amountMin ?? '')).toBe('amount_min' in query ? query.amount_min : undefined);
  });
});
