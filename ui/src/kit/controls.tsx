// The shared controls every screen is drawn from. Button, Input, Textarea,
// Select and LineButton pass their element's attributes through and append
// the caller's classes; the others take only the inputs they name.
import {
  useId,
  type ButtonHTMLAttributes,
  type HTMLAttributes,
  type InputHTMLAttributes,
  type KeyboardEvent,
  type ReactNode,
  type Ref,
  type SelectHTMLAttributes,
  type TextareaHTMLAttributes,
} from 'react';
import { cx } from './cx';

export type ButtonVariant = 'primary' | 'ghost' | 'danger';

const buttonVariants: Record<ButtonVariant, string> = {
  primary: 'bg-mint-deep text-ink shadow-small hover:bg-mint active:translate-y-px active:bg-mint-deep',
  ghost: 'border border-line-strong text-paper hover:border-mint/40 hover:bg-surface-2',
  danger: 'border border-void/40 text-void hover:bg-void/10',
};

export function Button({
  variant = 'primary',
  className,
  type = 'button',
  ...rest
}: ButtonHTMLAttributes<HTMLButtonElement> & { variant?: ButtonVariant }) {
  return (
    <button
      type={type}
      className={cx(
        'inline-flex items-center justify-center gap-2 rounded-md px-4 py-2 text-sm font-medium transition-all',
        'disabled:cursor-not-allowed disabled:opacity-40',
        buttonVariants[variant],
        className,
      )}
      {...rest}
    />
  );
}

/** A form's closing pair: Cancel, and the submit button, which takes no
 *  second press and says so while the save runs. */
export function FormActions({ busy, submit, onCancel }: { busy: boolean; submit: string; onCancel: () => void }) {
  return (
    <>
      <Button variant="ghost" onClick={onCancel}>
        Cancel
      </Button>
      <Button type="submit" disabled={busy}>
        {busy ? 'Saving…' : submit}
      </Button>
    </>
  );
}

/** The common look of Input, Textarea and Select, but for the width and
 *  the height. */
const fieldLook =
  'rounded-md border border-line-strong bg-surface-2 px-3 text-sm text-paper placeholder:text-paper-faint transition-colors focus:border-mint focus:outline-none';

/** The common look of Input and Textarea: a line of text between its padding. */
export const inputClass = cx('w-full py-2', fieldLook);

/** A drop-down is as tall as the text fields beside it, however large the
 *  text: their line and padding (2.25rem) and border. It sets the height
 *  rather than taking a line and padding of its own, since WebKitGTK's native
 *  drop-down adds padding of its own to a line it sizes itself (46 px beside
 *  a 38 px field); web engines centre its text in the height. */
const selectHeight = 'h-[calc(2.25rem+2px)] py-0';

export function Input({ className, ...rest }: InputHTMLAttributes<HTMLInputElement>) {
  return <input className={cx(inputClass, className)} {...rest} />;
}

export function Textarea({ className, ...rest }: TextareaHTMLAttributes<HTMLTextAreaElement>) {
  return <textarea className={cx(inputClass, 'resize-none', className)} {...rest} />;
}

/** `shown`: the text of the choice shown. With it the drop-down is as wide
 *  as that text (a native drop-down is as wide as its longest choice, even
 *  while it shows a short one), and never wider than where it stands, which
 *  cuts a long one. */
export function Select({ className, shown, ...rest }: SelectHTMLAttributes<HTMLSelectElement> & { shown?: string }) {
  if (shown === undefined) return <select className={cx('w-full', selectHeight, fieldLook, className)} {...rest} />;
  return (
    <span className="relative inline-block min-w-0 max-w-full align-middle">
      {/* Sets the size: the shown text between the field's border and
          padding, the native drop-down's own inset (measured at about
          0.25rem on the left) and room for its arrow (2.5rem); the
          drop-down lies over it and adds no width of its own. */}
      <span aria-hidden="true" className={cx('invisible block overflow-hidden whitespace-pre border pr-10 pl-4', selectHeight, className)}>
        {shown}
      </span>
      <select className={cx('absolute inset-0 w-full', selectHeight, fieldLook, className)} {...rest} />
    </span>
  );
}

/** A label around its control, so clicking the caption focuses the control. */
export function Field({ label, hint, children }: { label: ReactNode; hint?: ReactNode; children: ReactNode }) {
  return (
    <label className="block">
      <span className="flex items-baseline justify-between gap-2">
        <span className="text-xs font-medium uppercase tracking-[0.05em] text-paper-dim">{label}</span>
        {hint !== undefined && <span className="text-xs text-paper-faint">{hint}</span>}
      </span>
      <span className="mt-1.5 block">{children}</span>
    </label>
  );
}

export type LineButtonProps = Omit<HTMLAttributes<HTMLDivElement>, 'role' | 'tabIndex' | 'onClick' | 'onKeyDown'> & {
  onOpen: () => void;
  /** Space opens the line too, rather than scrolling what holds it. */
  spaceOpens?: boolean;
  ref?: Ref<HTMLDivElement>;
};

/** A list line that is one button as a whole, so it can hold buttons of its
 *  own (a real button cannot): a click anywhere on it opens it, and so does
 *  Enter while the line itself has the focus. A key pressed on a button
 *  inside belongs to that button. */
export function LineButton({ onOpen, spaceOpens = false, ...rest }: LineButtonProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === 'Enter' || (spaceOpens && event.key === ' ')) {
      event.preventDefault();
      onOpen();
    }
  };
  return <div role="button" tabIndex={0} onClick={onOpen} onKeyDown={onKeyDown} {...rest} />;
}

export function Card({ className, children }: { className?: string; children?: ReactNode }) {
  return <div className={cx('rounded-xl border border-line bg-surface shadow-card', className)}>{children}</div>;
}

export function SectionTitle({ children }: { children: ReactNode }) {
  return <h2 className="font-mono text-[11px] font-medium uppercase tracking-[0.18em] text-paper-dim">{children}</h2>;
}

export type TagTone = 'neutral' | 'mint';

export function Tag({ tone = 'neutral', className, children }: { tone?: TagTone; className?: string; children: ReactNode }) {
  return (
    <span
      className={cx(
        'inline-block max-w-full truncate rounded-sm border px-1.5 py-0.5 align-middle font-mono text-[10px] uppercase tracking-[0.05em]',
        tone === 'mint' ? 'border-mint/40 bg-mint-soft text-mint' : 'border-line-strong text-paper-dim',
        className,
      )}
    >
      {children}
    </span>
  );
}

export function Toggle({
  checked,
  onChange,
  label,
  description,
}: {
  checked: boolean;
  onChange: (checked: boolean) => void;
  label: ReactNode;
  description?: ReactNode;
}) {
  return (
    <label className="flex cursor-pointer items-center justify-between gap-4 py-1">
      <span>
        <span className="block text-sm text-paper">{label}</span>
        {description !== undefined && <span className="block text-xs text-paper-faint">{description}</span>}
      </span>
      <span className="relative inline-flex shrink-0">
        <input
          type="checkbox"
          className="peer sr-only"
          checked={checked}
          onChange={(e) => onChange(e.target.checked)}
        />
        <span
          aria-hidden="true"
          className="block h-5 w-9 rounded-full border border-line-strong bg-surface-2 transition-colors peer-checked:border-mint-deep peer-checked:bg-mint-deep peer-focus-visible:outline-2 peer-focus-visible:outline-mint peer-focus-visible:outline-solid"
        />
        <span
          aria-hidden="true"
          className="absolute top-0.5 left-0.5 h-4 w-4 rounded-full bg-paper transition-transform peer-checked:translate-x-4 peer-checked:bg-ink"
        />
      </span>
    </label>
  );
}

export interface SegmentOption<T extends string = string> {
  value: T;
  label: ReactNode;
}

export function Segmented<T extends string>({
  options,
  value,
  onChange,
  ariaLabel,
}: {
  options: readonly SegmentOption<T>[];
  value: T;
  onChange: (value: T) => void;
  ariaLabel: string;
}) {
  return (
    <div role="radiogroup" aria-label={ariaLabel} className="inline-flex rounded-md border border-line-strong bg-surface-2 p-0.5">
      {options.map((option) => {
        const selected = option.value === value;
        return (
          <button
            key={option.value}
            type="button"
            role="radio"
            aria-checked={selected}
            onClick={() => onChange(option.value)}
            className={cx(
              'rounded-[5px] px-3 py-1 text-xs font-medium transition-colors',
              selected ? 'bg-surface text-paper shadow-small' : 'text-paper-dim hover:text-paper',
            )}
          >
            {option.label}
          </button>
        );
      })}
    </div>
  );
}

export interface TabItem<K extends string = string> {
  key: K;
  label: ReactNode;
  count?: number;
}

export function Tabs<K extends string>({
  tabs,
  active,
  onSelect,
}: {
  tabs: readonly TabItem<K>[];
  active: K;
  onSelect: (key: K) => void;
}) {
  return (
    <div role="tablist" className="flex gap-1 border-b border-line">
      {tabs.map((tab) => {
        const selected = tab.key === active;
        return (
          <button
            key={tab.key}
            type="button"
            role="tab"
            aria-selected={selected}
            onClick={() => onSelect(tab.key)}
            className={cx(
              '-mb-px inline-flex items-center gap-2 border-b-2 px-3.5 py-2.5 text-sm transition-colors',
              selected ? 'border-mint font-medium text-paper' : 'border-transparent text-paper-dim hover:text-paper',
            )}
          >
            {tab.label}
            {tab.count !== undefined && (
              <span
                className={cx(
                  'tabular rounded-full px-1.5 font-mono text-[10px]',
                  selected ? 'bg-mint-soft text-mint' : 'bg-surface-2 text-paper-faint',
                )}
              >
                {tab.count}
              </span>
            )}
          </button>
        );
      })}
    </div>
  );
}

const badgeShape = 'inline-block rounded-sm border px-1.5 py-0.5 font-mono text-[10px] uppercase tracking-[0.1em]';

export function VoidBadge() {
  return <span className={cx(badgeShape, 'border-void/50 text-void')}>Void</span>;
}

export function UnpaidBadge() {
  return <span className={cx(badgeShape, 'border-amber/50 bg-amber-soft text-amber')}>Unpaid</span>;
}

export function EmptyState({ title, hint, action }: { title: ReactNode; hint?: ReactNode; action?: ReactNode }) {
  return (
    <div className="flex flex-col items-center gap-1 py-16 text-center">
      <div className="font-display text-lg text-paper-dim">{title}</div>
      {hint !== undefined && <div className="text-sm text-paper-faint">{hint}</div>}
      {action !== undefined && <div className="mt-4">{action}</div>}
    </div>
  );
}

/** A load that failed, drawn where its figures or lines would be: the core's
 *  text, so that a ledger the core could not read never looks like an empty
 *  one. The caller places it; on the forest panel it takes the panel's ink,
 *  where the void red would not read. */
export function LoadFailure({ text, onForest = false, className }: { text: string; onForest?: boolean; className?: string }) {
  return (
    <p role="alert" className={cx('text-sm font-medium [overflow-wrap:anywhere]', onForest ? 'text-on-forest' : 'text-void', className)}>
      {text}
    </p>
  );
}

export function TableHeader({ cols, template }: { cols: readonly ReactNode[]; template: string }) {
  const id = useId();
  return (
    <div className="ledger-row grid items-center gap-3 bg-surface-2/50 px-4 py-2" style={{ gridTemplateColumns: template }}>
      {cols.map((col, i) => (
        <div
          key={`${id}-${i}`}
          className={cx(
            'font-mono text-[10px] font-medium uppercase tracking-[0.14em] text-paper-faint',
            i === cols.length - 1 && 'text-right',
          )}
        >
          {col}
        </div>
      ))}
    </div>
  );
}
