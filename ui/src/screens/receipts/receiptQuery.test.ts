import { describe, expect, it } from 'vitest';
import { readAmountBound } from '../../format';
import { receiptQuery } from './ReceiptsList';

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
