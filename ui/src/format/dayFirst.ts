// Dates as the clerk types them, day first: "10/11/2026", "10112026",
// "10.11.2026", "10-11-2026" or "1/11/2026" all mean 10 November 2026. The
// web view's own date field keeps a day's digits typed one after another
// (a third digit starts the day again) and cannot be moved on from the
// page, so the date fields are text fields read by these rules.

/** What a date field's text says. */
export type DayFirstReading =
  | { kind: 'empty' }
  /** On the way to a date: more typing can still make one. */
  | { kind: 'partial' }
  | { kind: 'date'; iso: string }
  /** No typing can make a date of it (32/…, 31/02/…, letters). */
  | { kind: 'invalid' };

const separator = /[/.\-\s]/;

function daysIn(month: number, year: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

const two = (n: number) => String(n).padStart(2, '0');

/** The ISO date of day, month and year, or null when there is none. */
function isoOf(day: number, month: number, year: number): string | null {
  if (year < 1000 || month < 1 || month > 12 || day < 1 || day > daysIn(month, year)) return null;
  return `${year}-${two(month)}-${two(day)}`;
}

/** Day, month and year as typed: parts split at separators, or digits alone
 *  taken two, two and four. Null when the text cannot be parts of a date. */
function partsOf(text: string): [string, string, string] | null {
  if (!/^[\d/.\-\s]*$/.test(text)) return null;
  if (!separator.test(text)) return [text.slice(0, 2), text.slice(2, 4), text.slice(4)];
  const parts = text.split(/[/.\-\s]+/);
  if (parts.length > 3) return null;
  const [day = '', month = '', year = ''] = parts;
  // A part left empty before one typed ("/11/2026", "10//2026").
  if (day === '' || (month === '' && year !== '')) return null;
  return [day, month, year];
}

export function readDayFirst(raw: string): DayFirstReading {
  const text = raw.trim();
  if (text === '') return { kind: 'empty' };
  const parts = partsOf(text);
  if (parts === null) return { kind: 'invalid' };
  const [day, month, year] = parts;
  if (day.length > 2 || month.length > 2 || year.length > 4) return { kind: 'invalid' };
  const d = Number(day);
  const m = Number(month);
  if (day.length === 2 && (d < 1 || d > 31)) return { kind: 'invalid' };
  if (month.length === 2 && (m < 1 || m > 12)) return { kind: 'invalid' };
  if (year.length < 4 || month === '') return { kind: 'partial' };
  const iso = isoOf(d, m, Number(year));
  return iso === null ? { kind: 'invalid' } : { kind: 'date', iso };
}

/** An ISO date as the field shows it: "2026-11-10" → "10/11/2026"; any
 *  other text (none) → "". */
export function dayFirstText(iso: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso);
  return match ? `${match[3]}/${match[2]}/${match[1]}` : '';
}

/** The text after a key typed at its end, laid out as the date is drawn: a
 *  day's or a month's second digit moves on to the next part (the "/" put
 *  in), a separator after one digit fills the part to two ("1/" → "01/"),
 *  and a separator that would leave a part empty, or anything past the
 *  year's four digits, is not taken. */
export function typedDayFirst(text: string): string {
  let out = '';
  let part = 0; // 0 day, 1 month, 2 year
  let digits = '';
  for (const c of text) {
    if (/\d/.test(c)) {
      if (part === 2 && digits.length === 4) break;
      digits += c;
      if (part < 2 && digits.length === 2) {
        out += `${digits}/`;
        digits = '';
        part += 1;
      }
    } else if (separator.test(c)) {
      if (part < 2 && digits.length === 1) {
        out += `0${digits}/`;
        digits = '';
        part += 1;
      }
      // A separator right after a part that moved on by itself is the one
      // already put in.
    } else {
      return text; // not a date's character: left as typed, and refused
    }
  }
  return out + digits;
}
