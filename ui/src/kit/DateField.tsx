// A calendar date typed day first, as the page writes every date. The web
// view's own date field keeps a day's digits typed one after another (a
// third starts the day again, so 10112026 became the 26th) and cannot be
// moved on from the page; this field takes the digits with or without
// separators, puts the "/" in after a day's or a month's two digits, and
// shows plainly when what it holds is no date. Its calendar is the web
// view's own, opened on a date field kept out of sight beneath it.
import { useEffect, useRef, useState, type InputHTMLAttributes } from 'react';
import { dayFirstText, readDayFirst, typedDayFirst } from '../format';
import { inputClass } from './controls';
import { cx } from './cx';
import { CalendarIcon } from './icons';

export interface DateFieldProps
  extends Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'type' | 'max' | 'defaultValue'> {
  /** The date as ISO text, or "" for none. */
  value: string;
  /** The date as ISO text once the text is one (and not after `max`),
   *  else "". */
  onChange: (iso: string) => void;
  /** The latest date taken, ISO. */
  max?: string;
}

export const dateFieldPlaceholder = 'dd/mm/yyyy';

/** Why the field refuses its text, or null when it holds a date (or nothing). */
function refusal(text: string, max: string | undefined): string | null {
  const reading = readDayFirst(text);
  if (reading.kind === 'empty') return null;
  if (reading.kind !== 'date') return `Enter the date as ${dateFieldPlaceholder}.`;
  if (max !== undefined && max !== '' && reading.iso > max) return `Enter a date no later than ${dayFirstText(max)}.`;
  return null;
}

function isoOf(text: string, max: string | undefined): string {
  const reading = readDayFirst(text);
  return reading.kind === 'date' && refusal(text, max) === null ? reading.iso : '';
}

export function DateField({ value, onChange, max, className, onFocus, onBlur, ...rest }: DateFieldProps) {
  const [text, setText] = useState(() => dayFirstText(value));
  const [focused, setFocused] = useState(false);
  const [shownValue, setShownValue] = useState(value);
  const field = useRef<HTMLInputElement>(null);
  const picker = useRef<HTMLInputElement>(null);

  // A date set from outside shows as its text; the field's own report of
  // its text comes back unchanged and leaves the text as typed.
  if (value !== shownValue) {
    setShownValue(value);
    if (isoOf(text, max) !== value) setText(dayFirstText(value));
  }

  const why = refusal(text, max);
  const partial = readDayFirst(text).kind === 'partial';
  // A date on its way is refused only once the typing has left the field.
  const refused = why !== null && !(partial && focused);

  useEffect(() => {
    field.current?.setCustomValidity(why ?? '');
  }, [why]);

  const take = (next: string) => {
    setText(next);
    const iso = isoOf(next, max);
    setShownValue(iso);
    if (iso !== value) onChange(iso);
  };

  const openCalendar = () => {
    const native = picker.current;
    if (native === null) return;
    native.value = isoOf(text, max);
    try {
      native.showPicker();
    } catch {
      field.current?.focus(); // no calendar here: the text is typed
    }
  };

  return (
    <span className={cx('relative block', className)}>
      <input
        ref={field}
        type="text"
        inputMode="numeric"
        autoComplete="off"
        placeholder={dateFieldPlaceholder}
        value={text}
        aria-invalid={refused || undefined}
        title={refused ? (why ?? undefined) : undefined}
        className={cx(inputClass, 'tabular pr-9', refused && 'border-void focus:border-void')}
        onChange={(e) => {
          const typed = e.currentTarget.value;
          const atEnd = e.currentTarget.selectionStart === typed.length;
          take(atEnd && typed.length > text.length ? typedDayFirst(typed) : typed);
        }}
        onFocus={(e) => {
          setFocused(true);
          onFocus?.(e);
        }}
        onBlur={(e) => {
          setFocused(false);
          onBlur?.(e);
        }}
        {...rest}
      />
      <button
        type="button"
        tabIndex={-1}
        aria-label="Calendar"
        title="Calendar"
        onClick={openCalendar}
        className="absolute inset-y-0 right-0 flex w-9 items-center justify-center text-paper-faint transition-colors hover:text-paper"
      >
        <CalendarIcon />
      </button>
      <input
        ref={picker}
        type="date"
        tabIndex={-1}
        aria-hidden="true"
        max={max}
        className="pointer-events-none absolute bottom-0 left-0 h-px w-full opacity-0"
        onChange={(e) => take(dayFirstText(e.currentTarget.value))}
      />
    </span>
  );
}
