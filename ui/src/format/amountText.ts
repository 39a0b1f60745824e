// Reading an amount the user typed. The whole text, blanks around it
// ignored, must be one decimal number (a sign and an exponent allowed):
// "1,200" or "12 rupees" is no number, rather than a misread 1 or 12.
const decimalNumber = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/;

/** The number in the text, NaN when the text holds anything else, and 0
 *  for a text of blanks. */
export function readAmountText(text: string): number {
  const trimmed = text.trim();
  if (trimmed === '') return 0;
  return decimalNumber.test(trimmed) ? Number(trimmed) : NaN;
}

/** An amount bound of the receipts filters: absent when empty, null (no
 *  bound) when it is no number. */
export function readAmountBound(text: string): number | null | undefined {
  if (text === '') return undefined;
  const value = text.trim() === '' ? NaN : readAmountText(text);
  return Number.isFinite(value) ? value : null;
}
