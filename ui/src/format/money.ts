// Rupee amounts in the English (India) forms: "₹12,34,567.5", "₹12.3L".
import { decimalText, groupIndian, isZero, roundDecimal, shiftLeft, toDecimal } from './decimal';

const RUPEE = '₹';

function nonFinite(amount: number): string | null {
  if (Number.isNaN(amount)) return `${RUPEE}NaN`;
  if (amount === Infinity) return `${RUPEE}∞`;
  if (amount === -Infinity) return `-${RUPEE}∞`;
  return null;
}

/** "₹" and the amount with Indian grouping and 0 to 2 decimals; a negative
 *  amount reads "-₹2,500". An amount that rounds to zero reads "₹0". */
export function formatCurrency(amount: number): string {
  const odd = nonFinite(amount);
  if (odd !== null) return odd;
  const rounded = roundDecimal(toDecimal(amount), 2);
  if (isZero(rounded)) return `${RUPEE}0`;
  const text = decimalText(rounded, groupIndian(rounded.int));
  return amount < 0 ? `-${RUPEE}${text}` : `${RUPEE}${text}`;
}

// The short compact units of English (India), smallest first: each applies
// from 10^power of the rounded value and divides by 10^power.
const compactUnits: ReadonlyArray<{ power: number; suffix: string }> = [
  { power: 3, suffix: 'T' },
  { power: 5, suffix: 'L' },
  { power: 7, suffix: 'Cr' },
  { power: 10, suffix: 'TCr' },
  { power: 12, suffix: 'LCr' },
];

/** "₹" and the amount in the Indian short compact form with at most one
 *  decimal. The unit is chosen after rounding, so 99999 reads "₹1L". */
export function formatCompactCurrency(amount: number): string {
  const odd = nonFinite(amount);
  if (odd !== null) return odd;
  const exact = toDecimal(amount);
  // The unit of the unrounded magnitude first; when rounding carries the
  // value up to the next unit's first value, that unit takes over.
  let index = -1;
  for (let i = 0; i < compactUnits.length; i += 1) {
    if (exact.int.length > compactUnits[i].power) index = i;
  }
  const scaled = (i: number) => roundDecimal(shiftLeft(exact, i < 0 ? 0 : compactUnits[i].power), 1);
  let rounded = scaled(index);
  while (index + 1 < compactUnits.length) {
    const next = compactUnits[index + 1].power - (index < 0 ? 0 : compactUnits[index].power);
    if (rounded.int.length <= next) break;
    index += 1;
    rounded = scaled(index);
  }
  const suffix = index < 0 ? '' : compactUnits[index].suffix;
  if (isZero(rounded)) return `${RUPEE}0`;
  const int = rounded.int.length >= 5 ? groupIndian(rounded.int) : rounded.int;
  const sign = amount < 0 ? '-' : '';
  return `${RUPEE}${sign}${decimalText(rounded, int)}${suffix}`;
}
