// Exact decimal work on a number's shortest round-trip text, so money rounds
// the way a person reads it (1.005 -> 1.01) and no engine's locale data is
// involved: Chromium and WebKit carry different ICU versions.

/** A non-negative decimal as its digit strings. */
export interface Decimal {
  int: string; // no leading zeros, "0" for zero
  frac: string; // may be empty; trailing zeros allowed
}

/** The shortest decimal text of |value| (finite) as integer and fraction digits. */
export function toDecimal(value: number): Decimal {
  const text = Math.abs(value).toString();
  const match = /^(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/.exec(text);
  if (!match) throw new RangeError(`not a finite number: ${text}`);
  const digits = match[1] + (match[2] ?? '');
  let point = match[1].length + Number(match[3] ?? 0);
  let all = digits;
  if (point <= 0) {
    all = '0'.repeat(1 - point) + all;
    point = 1;
  } else if (point > all.length) {
    all = all + '0'.repeat(point - all.length);
  }
  return { int: stripLeadingZeros(all.slice(0, point)), frac: all.slice(point) };
}

function stripLeadingZeros(digits: string): string {
  const stripped = digits.replace(/^0+/, '');
  return stripped === '' ? '0' : stripped;
}

/** Adds one to a digit string ("999" -> "1000"). */
function increment(digits: string): string {
  const out = digits.split('');
  let i = out.length - 1;
  while (i >= 0) {
    if (out[i] === '9') {
      out[i] = '0';
      i -= 1;
    } else {
      out[i] = String(Number(out[i]) + 1);
      return out.join('');
    }
  }
  return '1' + out.join('');
}

/** Rounds half away from zero to at most `places` fraction digits and drops
 *  trailing zeros from the fraction. */
export function roundDecimal(value: Decimal, places: number): Decimal {
  if (value.frac.length <= places) return { int: value.int, frac: value.frac.replace(/0+$/, '') };
  const kept = value.int + value.frac.slice(0, places);
  const roundUp = value.frac.charCodeAt(places) >= '5'.charCodeAt(0);
  const rounded = roundUp ? increment(kept) : kept;
  const intLength = rounded.length - places;
  return {
    int: stripLeadingZeros(rounded.slice(0, intLength)),
    frac: rounded.slice(intLength).replace(/0+$/, ''),
  };
}

/** Moves the decimal point `places` digits to the left (divides by 10^places). */
export function shiftLeft(value: Decimal, places: number): Decimal {
  const int = value.int.padStart(places + 1, '0');
  const split = int.length - places;
  return { int: stripLeadingZeros(int.slice(0, split)), frac: int.slice(split) + value.frac };
}

export function isZero(value: Decimal): boolean {
  return value.int === '0' && /^0*$/.test(value.frac);
}

/** Indian grouping: the last three digits, then groups of two. */
export function groupIndian(int: string): string {
  if (int.length <= 3) return int;
  const head = int.slice(0, -3);
  const groups: string[] = [];
  for (let end = head.length; end > 0; end -= 2) groups.unshift(head.slice(Math.max(0, end - 2), end));
  return `${groups.join(',')},${int.slice(-3)}`;
}

export function decimalText(value: Decimal, int: string = value.int): string {
  return value.frac === '' ? int : `${int}.${value.frac}`;
}
